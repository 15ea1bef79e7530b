/*
 * Stands in for a sheet service by answering each interface call from preset fields and recording
 * some of the calls. The open spreadsheet is the file id, its name and FActive, all tied to the
 * account: a change of account through SetServiceName drops them and the sheet title, so a caller
 * sets the account before the file. Settings travel as one Base64 text of named lines, written by
 * SaveSettings and read back by LoadSettings. The account frame is built on first request, and its
 * combo box feeds SetServiceName before it tells the host.
 */
#include "sources/ui/SampleSheetSource.h"

#include "foundation/Base64.h"
#include "foundation/StringList.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace tb {

TSampleSheetSource::TSampleSheetSource() = default;

// FAccountFrame is a QPointer, so it is null if the host's widget has already destroyed the frame,
// and the delete then does nothing.
TSampleSheetSource::~TSampleSheetSource()
{
    // The frame belongs to the source, wherever the host placed it.
    delete FAccountFrame.data();
}

bool TSampleSheetSource::Initialize()
{
    ++InitializeCalls;
    // Without a file id FActive keeps its value, and it is set whatever InitializeResult says.
    if (OpensOnInitialize && !FFileID.isEmpty())
        FActive = true;
    return InitializeResult;
}

bool TSampleSheetSource::Execute()
{
    ++ExecuteCalls;
    if (!PickResult)
        return false;
    SetFile(PickedFileID, PickedFileName);
    FActive = true;
    return true;
}

void TSampleSheetSource::SetFile(const QString& AFileID, const QString& AFileName)
{
    FFileID = AFileID;
    FFileName = AFileName;
}

QString TSampleSheetSource::SaveSettings()
{
    TStringList lines;
    lines.SetValues(QStringLiteral("ServiceName"), FServiceName);
    lines.SetValues(QStringLiteral("FileID"), FFileID);
    lines.SetValues(QStringLiteral("FileName"), FFileName);
    lines.SetValues(QStringLiteral("SheetLocation"), QString::number(int(FSheetAction)));
    // Encoded on its own, because the line break after each title would otherwise split the outer
    // list of settings.
    lines.SetValues(QStringLiteral("Sheets"), UnicodeToBase64(TStringList(Titles).Text()));
    lines.SetValues(QStringLiteral("ActiveSheet"), FSheetTitle);
    lines.SetValues(QStringLiteral("NewSheetTitle"), FInsertSheetTitle);
    return UnicodeToBase64(lines.Text());
}

void TSampleSheetSource::LoadSettings(const QString& AValue)
{
    TStringList lines;
    lines.SetText(Base64ToUnicode(AValue));
    // The account goes first: a changed one clears the file and the sheet title, which the later
    // lines then fill.
    SetServiceName(lines.Values(QStringLiteral("ServiceName")));
    FFileID = lines.Values(QStringLiteral("FileID"));
    FFileName = lines.Values(QStringLiteral("FileName"));
    const int action = lines.Values(QStringLiteral("SheetLocation")).toInt();
    // A number outside 0 to 2 keeps the current action, while text that is no number reads as 0
    // and is accepted.
    if (action >= 0 && action <= 2)
        FSheetAction = TExportSheetAction(action);
    TStringList sheets;
    sheets.SetText(Base64ToUnicode(lines.Values(QStringLiteral("Sheets"))));
    Titles.clear();
    for (int i = 0; i < sheets.Count(); ++i)
        Titles << sheets[i];
    FSheetTitle = lines.Values(QStringLiteral("ActiveSheet"));
    FInsertSheetTitle = lines.Values(QStringLiteral("NewSheetTitle"));
}

void TSampleSheetSource::LoadGSheetsTitles(QStringList& AList)
{
    AList = Titles;
}

bool TSampleSheetSource::AppendSheet(const QString& ASheetTitle)
{
    // Recorded before the outcome is known, so refused and repeated titles are listed too.
    AppendedSheets << ASheetTitle;
    if (AppendSheetResult && !Titles.contains(ASheetTitle))
        Titles << ASheetTitle;
    return AppendSheetResult;
}

bool TSampleSheetSource::ValidateSheetTitle()
{
    // The new sheet's title counts only for an export that inserts a sheet.
    const QString title =
        IsExport(FActionKind) && IsInsert(FSheetAction) ? FInsertSheetTitle : FSheetTitle;
    for (const QChar c : {u':', u'\\', u'/', u'?'})
        if (title.contains(c))
            return false;
    return true;
}

QWidget* TSampleSheetSource::GetSelectAccountFrame(
    QWidget* AParent, std::function<void()> AOnAccountChange)
{
    FOnAccountChange = std::move(AOnAccountChange);
    if (!FAccountFrame) {
        FAccountFrame = new QWidget(AParent);
        FAccountFrame->setObjectName(QStringLiteral("FrameSelectAccount"));
        auto* row = new QHBoxLayout(FAccountFrame);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("Google account"), FAccountFrame));
        FAccountBox = new QComboBox(FAccountFrame);
        FAccountBox->setObjectName(QStringLiteral("cbAccount"));
        FAccountBox->addItems(Accounts);
        // The signal is connected further down, so filling the box does not change the account.
        FAccountBox->setCurrentIndex(
            FServiceName.isEmpty() ? -1 : FAccountBox->findText(FServiceName));
        row->addWidget(FAccountBox, 1);
        FAddAccount = new QPushButton(QStringLiteral("Add account"), FAccountFrame);
        FAddAccount->setObjectName(QStringLiteral("btnAddAccount"));
        row->addWidget(FAddAccount);
        QObject::connect(FAccountBox, &QComboBox::currentTextChanged, FAccountFrame,
            [this](const QString& AText) {
                SetServiceName(AText);
                if (FOnAccountChange)
                    FOnAccountChange();
            });
    }
    return FAccountFrame;
}

QWidget* TSampleSheetSource::AddAccountControl() const
{
    // FAddAccount is not reset when the frame dies, so the frame's QPointer decides whether it may
    // be used.
    return FAccountFrame ? FAddAccount : nullptr;
}

QComboBox* TSampleSheetSource::AccountBox() const
{
    return FAccountFrame ? FAccountBox : nullptr;
}

void TSampleSheetSource::SetServiceName(const QString& AValue)
{
    if (AValue != FServiceName) {
        FServiceName = AValue;
        FFileID.clear();
        FFileName.clear();
        FSheetTitle.clear();
        FActive = false;
    }
}

}  // namespace tb
