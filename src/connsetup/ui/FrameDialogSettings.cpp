/*
 * Turns one settings text into a list of checked rows and turns the rows back into that text. The
 * settings manager reaches it through the two callbacks bound in AddControlsToConfigList, which
 * pass the key check in GetItems and SetItems first. The tree widget is the one place where the
 * state lives: number and answer sit in its hidden columns, so saving needs nothing but the rows.
 * Loading replaces the rows already there.
 */
#include "connsetup/ui/FrameDialogSettings.h"

#include "foundation/FormatConverter.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/CustomManagerSettings.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <map>

namespace tb {

namespace {

const QString kDialogSettingsKey = QStringLiteral("DialogCheckedState");
const QString kDialogSettingsLineBreak = QStringLiteral("\\r\\n");
// Longer names come from a damaged file, not from a dialog.
constexpr int kDialogSettingsMaxName = 4096;

// Without a service object the error is dropped, as there is nothing to log it with.
void logDialogSettingsError(const std::exception& AError, const QString& AContext)
{
    if (const auto services = CommonUtilsMethods())
        services->ExceptionLog(AError, AContext);
}

// Blanks around the key and its letter case do not matter, so " dialogcheckedstate " passes too.
bool isDialogSettingsKey(const QString& AKey)
{
    return AKey.trimmed().compare(kDialogSettingsKey, Qt::CaseInsensitive) == 0;
}

}  // namespace

TFrameDialogSettings::TFrameDialogSettings(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameDialogSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    FtlDialogs = new QTreeWidget(this);
    FtlDialogs->setObjectName(QStringLiteral("tlDialogs"));
    FtlDialogs->setRootIsDecorated(false);
    // The labels also create the four columns, so they have to come before the calls below that
    // address columns by number.
    FtlDialogs->setHeaderLabels({QStringLiteral("Checked"), QStringLiteral("Dialog Name"),
        QStringLiteral("Dialog"), QStringLiteral("Result")});
    FtlDialogs->setColumnHidden(colDialogId, true);
    FtlDialogs->setColumnHidden(colResult, true);
    FtlDialogs->header()->setSectionResizeMode(colChecked, QHeaderView::ResizeToContents);
    FtlDialogs->header()->setStretchLastSection(false);
    FtlDialogs->header()->setSectionResizeMode(colDialogName, QHeaderView::Stretch);
    FtlDialogs->setToolTip(QStringLiteral("Dialogs"));
    column->addWidget(FtlDialogs);
}

TFrameDialogSettings* TFrameDialogSettings::CreateFrame(QWidget* AParent)
{
    TFrameDialogSettings* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameDialogSettings>(AParent);
    } catch (const std::exception& E) {
        logDialogSettingsError(E, QStringLiteral("TFrameDialogSettings.CreateFrame"));
    }
    return frame;
}

void TFrameDialogSettings::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    // Both callbacks hold the bare frame pointer, so they must not run once the frame is
    // destroyed.
    AManagerSettings.AddControlsProperty(
        TGetStringItemProperties([this](const QString& AKey) { return GetItems(AKey); }),
        TSetStringItemProperties(
            [this](const QString& AKey, const QString& AValue) { SetItems(AKey, AValue); }),
        {kDialogSettingsKey});
}

QString TFrameDialogSettings::GetItems(const QString& index) const
{
    if (!isDialogSettingsKey(index))
        throw EConvertError(QStringLiteral("not found item ") + index);
    return GetDialogsStatesAsStr();
}

void TFrameDialogSettings::SetItems(const QString& index, const QString& Value)
{
    // Checked before the rows are touched: a wrong key leaves the list as it was.
    if (!isDialogSettingsKey(index))
        throw EConvertError(QStringLiteral("not found item ") + index);
    SetDialogsStatesAsStr(Value);
}

// Splits each line at its first "=" and then at the first "|" after it, so "12=6|Save?|Now" gives
// number 12, answer "6" and name "Save?|Now". A line without a usable number, bar or name is
// skipped and the rest still load. An empty answer is accepted: "5=|Name" makes a row.
void TFrameDialogSettings::SetDialogsStatesAsStr(const QString& AValue)
{
    try {
        FtlDialogs->clear();
        QString text = AValue;
        text.replace(kDialogSettingsLineBreak, QStringLiteral("\n"));
        for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Lets a text with real CR LF breaks load like one with the stored four-character
            // breaks.
            line.remove(QLatin1Char('\r'));
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            bool isNumber = false;
            const int id = line.left(eq).trimmed().toInt(&isNumber);
            if (!isNumber || id == -1)
                continue;
            const QString rest = line.mid(eq + 1).trimmed();
            const qsizetype bar = rest.indexOf(QLatin1Char('|'));
            if (bar < 0)
                continue;
            const QString name = rest.mid(bar + 1).trimmed().left(kDialogSettingsMaxName);
            if (name.isEmpty())
                continue;
            auto* node = new QTreeWidgetItem(FtlDialogs);
            node->setCheckState(colChecked, Qt::Checked);
            node->setText(colDialogName, name);
            // Written from the parsed integer, so "007" and "7" become the same id and count as
            // duplicates when the rows are saved.
            node->setText(colDialogId, QString::number(id));
            node->setText(colResult, rest.left(bar).trimmed());
        }
    } catch (const std::exception& E) {
        logDialogSettingsError(E, QStringLiteral("TFrameDialogSettings.SetDialogsStatesAsStr()"));
    }
}

// When a number occurs twice, the later row decides. Checked rows 5 (A), 7, 5 (B) give 5 with B,
// then 7, because 5 keeps its first place. If the last row is unchecked instead, only 7 remains.
QString TFrameDialogSettings::GetDialogsStatesAsStr() const
{
    try {
        // The lines by dialog number, in the order the numbers first came.
        QStringList order;
        std::map<QString, QString> lines;
        for (int i = 0; i < FtlDialogs->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* node = FtlDialogs->topLevelItem(i);
            const QString id = node->text(colDialogId);
            if (node->checkState(colChecked) == Qt::Checked) {
                if (!lines.count(id))
                    order.append(id);
                lines[id] = id + QLatin1Char('=') + node->text(colResult) + QLatin1Char('|')
                    + node->text(colDialogName);
            } else if (lines.erase(id)) {
                // The number leaves both containers together; left in the order list, it would
                // make the loop below add an empty line.
                order.removeAll(id);
            }
        }
        QStringList result;
        for (const QString& id : order)
            result.append(lines[id]);
        return result.join(kDialogSettingsLineBreak);
    } catch (const std::exception& E) {
        logDialogSettingsError(E, QStringLiteral("TFrameDialogSettings.GetDialogsStatesAsStr()"));
    }
    return {};
}

}  // namespace tb
