/*
 * Lets the user type or browse for a folder and checks the result before it is used. The editable
 * combo box holds both the current path and the history, which is rebuilt by AddToHistory when the
 * form is saved or restored. Failed folder checks are logged and left to the Confirm callback,
 * whose answer becomes the result, so a valid result does not prove that the folder exists.
 */
#include "automation/ui/FrameSelectPath.h"

#include "app/MessageDialogs.h"
#include "foundation/DataFolder.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace tb {

TFrameSelectPath::TFrameSelectPath(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameSelectPath"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FEdit = new QComboBox(this);
    FEdit->setObjectName(QStringLiteral("editPath"));
    FEdit->setEditable(true);
    // Without this, pressing Enter would insert the typed text into the list. The history is meant
    // to grow through AddToHistory, which trims, removes duplicates and caps it.
    FEdit->setInsertPolicy(QComboBox::NoInsert);
    FBrowse = new QToolButton(this);
    FBrowse->setObjectName(QStringLiteral("btBrowse"));
    FBrowse->setText(QStringLiteral("..."));
    layout->addWidget(FEdit, 1);
    layout->addWidget(FBrowse);
    connect(FBrowse, &QToolButton::clicked, this, [this] { Browse(); });
    Confirm = [](const QString& AText) { return ShowConfirmation(AText); };
    Warn = [](const QString& AText) { ShowMessageWarning(AText); };
}

QString TFrameSelectPath::Path() const
{
    return FEdit->currentText().trimmed();
}

void TFrameSelectPath::SetPath(const QString& APath)
{
    FEdit->setEditText(APath.trimmed());
}

bool TFrameSelectPath::PathIsValid(bool ANeedCreate)
{
    const QString path = Path();
    if (path.isEmpty()) {
        Warn(QStringLiteral("Path is not specified.\nPlease, specify it"));
        return false;
    }
    if (ANeedCreate) {
        // mkpath also succeeds when the folder is already there, so no separate test for existence
        // is needed.
        if (QDir().mkpath(path))
            return true;
        WriteLog(QStringLiteral("Cannot create %1").arg(path),
            QStringLiteral("TFrameSelectPath.PathIsValid()"));
        return Confirm(QStringLiteral(
            "Impossible to create directory [%1].\nAre you sure you want to continue?")
                           .arg(path));
    }
    if (QFileInfo(path).isDir())
        return true;
    WriteLog(QStringLiteral("%1 does not exist").arg(path),
        QStringLiteral("TFrameSelectPath.PathIsValid()"));
    return Confirm(
        QStringLiteral("Directory [%1] does not exist.\nAre you sure you want to continue?")
            .arg(path));
}

void TFrameSelectPath::EnableFrame(bool AEnabled)
{
    FEdit->setEnabled(AEnabled);
    FBrowse->setEnabled(AEnabled);
}

QStringList TFrameSelectPath::AddToHistory(const QStringList& AHistory, const QString& APath)
{
    QStringList history;
    const QString path = APath.trimmed();
    // The new path goes in before the old entries, so a path used again moves to the top: A, B, C
    // with B added gives B, A, C. The comparison is case-sensitive.
    if (!path.isEmpty())
        history.append(path);
    for (const QString& each : AHistory) {
        const QString entry = each.trimmed();
        if (!entry.isEmpty() && !history.contains(entry))
            history.append(entry);
    }
    while (history.size() > kHistoryLength)
        history.removeLast();
    return history;
}

QStringList TFrameSelectPath::History() const
{
    QStringList history;
    for (int i = 0; i < FEdit->count(); ++i)
        history.append(FEdit->itemText(i));
    return history;
}

void TFrameSelectPath::Browse()
{
    const QString start = QFileInfo(Path()).isDir() ? Path() : GetUserDataDir(false);
    const QString chosen = QFileDialog::getExistingDirectory(this, QString(), start);
    if (!chosen.isEmpty())
        SetPath(QDir::toNativeSeparators(chosen));
}

void TFrameSelectPath::SaveFormStorage(TFormStorage& AStorage)
{
    // The path is read before the list is cleared, since clearing the combo box empties its edit
    // text too. SetPath puts it back afterwards.
    const QString path = Path();
    const QStringList history = AddToHistory(History(), path);
    FEdit->clear();
    FEdit->addItems(history);
    SetPath(path);
    const QString text = history.join(QStringLiteral("\r\n"));
    // The size is in bytes, two for each UTF-16 unit: a text of 10 units gives 20 bytes before
    // Base64.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    AStorage.WriteValue(objectName() + QStringLiteral("_editPath_Properties_Items_Text"),
        QString::fromLatin1(utf16.toBase64()));
    AStorage.WriteValue(objectName() + QStringLiteral("_editPath_Text"), path);
}

void TFrameSelectPath::RestoreFormStorage(TFormStorage& AStorage)
{
    const QByteArray encoded =
        AStorage.ReadValue(objectName() + QStringLiteral("_editPath_Properties_Items_Text"))
            .toString()
            .toLatin1();
    QStringList history;
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Bad Base64 or an odd number of bytes cannot be such a text, and the history then stays
    // empty.
    if (decoded && decoded.decoded.size() % 2 == 0) {
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(decoded.decoded.constData()),
                decoded.decoded.size() / 2);
        // The empty path adds no entry: the call just trims, removes duplicates and applies the
        // length limit to what was stored.
        history = AddToHistory(text.split(QStringLiteral("\r\n")), QString());
    }
    FEdit->clear();
    FEdit->addItems(history);
    // This comes last because filling an empty combo box selects its first entry, which would
    // otherwise show in place of the stored path.
    SetPath(AStorage.ReadValue(objectName() + QStringLiteral("_editPath_Text")).toString());
}

}  // namespace tb
