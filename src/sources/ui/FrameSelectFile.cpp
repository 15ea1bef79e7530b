/*
 * Lets the user name one local file by typing, by path completion or in the open or save dialog,
 * and checks the name before it is used. The combo box text is the only copy of the name: FileName
 * reads it trimmed, and the dialogs, the checks and the form storage go through FileName and
 * SetFileName. CreateFrame and its variants choose the visible button and the dialog filter. The
 * two free functions turn a pipe-separated filter and a typed name into what the dialogs take.
 */
#include "sources/ui/FrameSelectFile.h"

#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "sources/ui/FrameSettingsForms.h"
#include "ui/ComboBoxFilePathAutoComplete.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// "CSV files (*.csv)|*.csv|All files (*.*)|*.*" becomes "CSV files (*.csv);;All files (*.*)".
// Masks joined by semicolons come out separated by spaces, so *.csv;*.txt turns into *.csv *.txt.
// A last part without a partner is dropped.
QString FileDialogFilterToQt(const QString& AFilter)
{
    const QStringList parts = AFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString masks = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // The name shows its masks already ("CSV files (*.csv)"); Qt reads
        // the last parenthesis as the patterns, so they are given again.
        QString name = parts[i];
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        // A name that begins with its parenthesis is kept whole, as cutting there would leave it
        // empty.
        if (open > 0)
            name = name.left(open).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(name, masks);
    }
    return filters.join(QStringLiteral(";;"));
}

QString SaveDialogStartName(const QString& AText)
{
    QString text = AText;
    // One pass turns each pair into a single backslash, so four in a row need two passes; the loop
    // ends when no pair is left.
    while (text.contains(QStringLiteral("\\\\")))
        text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    const QFileInfo info(text);
    // QFileInfo gives "." as the folder of a bare name such as out.csv, and that is a real folder,
    // so it is ruled out separately. A name in a folder that does not exist loses the folder and
    // starts as the file name alone.
    if (!text.trimmed().isEmpty() && QFileInfo(info.path()).isDir()
        && info.path() != QLatin1String("."))
        return text;
    return info.fileName();
}

TFrameSelectFile::TFrameSelectFile(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameSelectFile"));
    auto* root = new QVBoxLayout(this);
    FlbFileName = new QLabel(QStringLiteral("Select file"), this);
    FlbFileName->setObjectName(QStringLiteral("lbFileName"));
    root->addWidget(FlbFileName);
    auto* row = new QHBoxLayout;
    FeditFileName = new QComboBox(this);
    FeditFileName->setObjectName(QStringLiteral("editFileName"));
    FeditFileName->setEditable(true);
    FeditFileName->setInsertPolicy(QComboBox::NoInsert);
    FeditFileName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FlbFileName->setBuddy(FeditFileName);
    FbtOpen = new QToolButton(this);
    FbtOpen->setObjectName(QStringLiteral("btOpen"));
    FbtOpen->setText(QStringLiteral("..."));
    FbtSave = new QToolButton(this);
    FbtSave->setObjectName(QStringLiteral("btSave"));
    FbtSave->setText(QStringLiteral("..."));
    row->addWidget(FeditFileName, 1);
    row->addWidget(FbtOpen);
    row->addWidget(FbtSave);
    root->addLayout(row);
    root->addStretch();
    FAutoComplete = new TComboBoxFilePathAutoComplete(FeditFileName);

    const QString all = QStringLiteral("All files");
    FCSVFilter = QStringLiteral("%1 (*.csv)|*.csv|%2 (*.txt)|*.txt|%3 (*.*)|*.*")
                     .arg(QStringLiteral("CSV files"), QStringLiteral("Text files"), all);
    FSQLFilter = QStringLiteral("%1 (*.sql)|*.sql|%2 (*.*)|*.*")
                     .arg(QStringLiteral("SQL script files"), all);

    connect(FbtOpen, &QToolButton::clicked, this, [this] { OpenClick(); });
    connect(FbtSave, &QToolButton::clicked, this, [this] { SaveClick(); });
    // Both buttons exist from here on; this call hides the one that does not fit the mode.
    SetSaveMode(false);
}

TFrameSelectFile* TFrameSelectFile::CreateFrame(QWidget* AParent, bool ASaveMode)
{
    auto* frame = CreateBaseFrame<TFrameSelectFile>(AParent);
    frame->SetSaveMode(ASaveMode);
    return frame;
}

TFrameSelectFile* TFrameSelectFile::CreateFrameCSV(QWidget* AParent, bool ASaveMode)
{
    auto* frame = CreateFrame(AParent, ASaveMode);
    frame->SetDialogFilter(frame->CSVFilter(), QStringLiteral("csv"));
    return frame;
}

TFrameSelectFile* TFrameSelectFile::CreateFrameSQL(QWidget* AParent, bool ASaveMode)
{
    auto* frame = CreateFrame(AParent, ASaveMode);
    frame->SetDialogFilter(frame->SQLFilter(), QStringLiteral("sql"));
    return frame;
}

void TFrameSelectFile::SetSaveMode(bool AValue)
{
    FSaveMode = AValue;
    FbtSave->setVisible(AValue);
    FbtOpen->setVisible(!AValue);
}

void TFrameSelectFile::SetDialogFilter(const QString& AFilter, const QString& ADefaultExt)
{
    // The extension is given without a dot, because SaveClick puts the dot in itself.
    FFilter = AFilter;
    FDefaultExt = ADefaultExt;
}

QString TFrameSelectFile::FileName() const
{
    return FeditFileName->currentText().trimmed();
}

void TFrameSelectFile::SetFileName(const QString& AValue)
{
    FeditFileName->setEditText(AValue.trimmed());
}

void TFrameSelectFile::SetFileNameIfEmpty(const QString& AValue)
{
    if (IsEmpty())
        SetFileName(AValue);
}

QString TFrameSelectFile::FileDir() const
{
    const QString name = FileName();
    // C:/data/out.csv gives C:/data, and a name without a slash gives an empty text.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash).trimmed();
}

bool TFrameSelectFile::IsEmpty() const
{
    return FileName().isEmpty();
}

void TFrameSelectFile::EditSetFocus()
{
    if (FeditFileName->isEnabled() && FeditFileName->isVisible())
        FeditFileName->setFocus();
}

void TFrameSelectFile::SetRequiredLook(bool AOn)
{
    FlbFileName->setStyleSheet(AOn ? QStringLiteral("color: red; font-weight: bold;") : QString());
    // The property holds the same state as the style, so other code can read it without looking at
    // the style text.
    FlbFileName->setProperty("required", AOn);
}

bool TFrameSelectFile::CheckIsEmpty()
{
    // An old mark goes first, so that a name given since the last check loses its red caption.
    SetRequiredLook(false);
    const bool empty = IsEmpty();
    if (empty) {
        SetRequiredLook(true);
        ShowMessageWarning(QStringLiteral("File name is not specified.\nPlease, specify it"));
    }
    return empty;
}

bool TFrameSelectFile::SelectedFileExist()
{
    try {
        SetRequiredLook(false);
        if (IsEmpty()) {
            SetRequiredLook(true);
            ShowMessageWarning(QStringLiteral("File name is not specified.\nPlease, specify it"));
            return false;
        }
        // isFile is false for a folder too, so the name of a folder is reported as not found.
        if (!QFileInfo(FileName()).isFile()) {
            SetRequiredLook(true);
            ShowMessageWarning(QStringLiteral("File not found: [%1]").arg(FileName()));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFile.SelectedFileExist"));
        return false;
    }
}

void TFrameSelectFile::OpenClick()
{
    try {
        // Only the name of an existing file is handed on as the start; other text gives an empty
        // start.
        const QString start = QFileInfo(FileName()).isFile() ? FileName() : QString();
        const QString chosen = UiServicesOf(this).Questions().PickOpenFile(
            this, QStringLiteral("Open"), start, FileDialogFilterToQt(FFilter));
        if (!chosen.isEmpty())
            SetFileName(chosen);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFile.btOpenClick"));
    }
}

void TFrameSelectFile::SaveClick()
{
    try {
        QString chosen =
            UiServicesOf(this).Questions().PickSaveFile(this, QStringLiteral("Save As"),
                SaveDialogStartName(FileName()), FileDialogFilterToQt(FFilter));
        // With the default extension csv, report becomes report.csv, while report.txt keeps its
        // own. An empty answer leaves the box as it was.
        if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += QLatin1Char('.') + FDefaultExt;
        if (!chosen.isEmpty())
            SetFileName(chosen);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFile.btSaveClick"));
    }
}

void TFrameSelectFile::SaveFormStorage(TFormStorage& AStorage)
{
    try {
        // The completion may have put its matches in the list, so the history has to come back
        // before FrameAddComboHistory works on it. The completion then sets the result aside, and
        // only after that is the list written.
        FAutoComplete->RestosreEditItems();
        FrameAddComboHistory(FeditFileName);
        FAutoComplete->SaveEditItems();
        // The keys begin with the object name: a frame called FrameSelectFile writes
        // FrameSelectFile_editFileName_Text. The values are found again only under the same object
        // name.
        const QString prefix = objectName() + QStringLiteral("_editFileName");
        AStorage.WriteValue(prefix + QStringLiteral("_Properties_Items_Text"),
            FrameHistoryToBase64(FrameComboItems(FeditFileName)));
        AStorage.WriteValue(prefix + QStringLiteral("_Text"), FileName());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFile.SaveFormStorage"));
    }
}

void TFrameSelectFile::RestoreFormStorage(TFormStorage& AStorage)
{
    try {
        const QString prefix = objectName() + QStringLiteral("_editFileName");
        const QString stored =
            AStorage.ReadValue(prefix + QStringLiteral("_Properties_Items_Text"), QString())
                .toString();
        QStringList history;
        // Stored text that cannot be decoded leaves the list as it is.
        if (!stored.trimmed().isEmpty() && FrameHistoryFromBase64(stored, history))
            FrameSetComboItems(FeditFileName, history);
        // Done after the list is filled, so that the completion later brings back the restored
        // history and not an older one.
        FAutoComplete->SaveEditItems();
        const QString name =
            AStorage.ReadValue(prefix + QStringLiteral("_Text"), QString()).toString();
        // An empty stored name does not wipe a name that the host has already set.
        if (!name.trimmed().isEmpty())
            SetFileName(name);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFile.RestoreFormStorage"));
    }
}

}  // namespace tb
