/*
 * Keeps a list of named presets, each holding a set of names, and mirrors it in an optional combo
 * box. Rows of the box and entries of FItems share the same index, so additions and removals are
 * made in both together. Presets are read from and written to one section of an ini file, and
 * loading passes through the same AddItemToFilter as a new preset. A small dialog asks for the
 * preset's name and keeps forbidden characters out of it.
 */
#include "automation/ui/FilterList.h"

#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "settings/IniFile.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TFilterList::TFilterList(QComboBox* ACombo, const QString& ASection, const QString& AIniFileName)
    : FCommoBox(ACombo), FIniFileName(AIniFileName), FSectionName(ASection)
{
    // Square brackets delimit section names in an ini file, so "Shop [1]" is stored as "Shop (1)".
    FSectionName.replace(QLatin1Char('['), QLatin1Char('('))
        .replace(QLatin1Char(']'), QLatin1Char(')'));
    // The connection ends with the combo box, not with this object, so the list must stay alive as
    // long as the box can change its index.
    if (FCommoBox)
        QObject::connect(FCommoBox, &QComboBox::currentIndexChanged, FCommoBox, [this](int AIndex) {
            if (FCanUpdate)
                FItemIndex = AIndex;
        });
}

void TFilterList::AddItemToFilter(const QString& ACaption, const QString& AData, bool AUserDefined)
{
    // The item goes into FItems first: adding the first row to an empty box selects it and fires
    // the index signal at once.
    FItems.append(TFilterItem{ACaption, AData, AUserDefined});
    if (FCommoBox)
        FCommoBox->addItem(ACaption);
    SetItemIndex(int(FItems.size()) - 1);
    FWasModify = true;
}

// A list with nothing checked still adds a preset, made from an empty set of names.
void TFilterList::AddItemToFilter(
    const QString& ACaption, const QListWidget& AList, bool AUserDefined)
{
    QStringList names;
    for (int i = 0; i < AList.count(); ++i)
        if (AList.item(i)->checkState() == Qt::Checked)
            names.append(AList.item(i)->text());
    AddItemToFilter(ACaption, FilterDataOf(names), AUserDefined);
}

void TFilterList::AddItemToFilter(
    const QString& ACaption, const QStringList* ANames, bool AUserDefined)
{
    if (ANames)
        AddItemToFilter(ACaption, FilterDataOf(*ANames), AUserDefined);
}

void TFilterList::DeleteItems(int AIndex)
{
    if (AIndex < 0 || AIndex >= FItems.size())
        return;
    FItems.removeAt(AIndex);
    if (FCommoBox)
        FCommoBox->removeItem(AIndex);
    // Removing a row can shift the selection: with row 3 current, deleting row 1 leaves row 2
    // current, which is copied back to FItemIndex. When no row is current the last one is chosen,
    // or -1 if the list is now empty.
    if (FCommoBox && FCommoBox->currentIndex() < 0)
        SetItemIndex(int(FItems.size()) - 1);
    else if (FCommoBox)
        FItemIndex = FCommoBox->currentIndex();
}

QString TFilterList::GetFilterData(int AIndex) const
{
    return GetFilterDataAsStringList(AIndex).join(QLatin1Char('\n'));
}

QStringList TFilterList::GetFilterDataAsStringList(int AIndex) const
{
    // A negative index means the current item; if there is none either, the result is an empty
    // list.
    const int index = AIndex < 0 ? FItemIndex : AIndex;
    if (index < 0 || index >= FItems.size())
        return {};
    return FilterNamesOf(FItems[index].FilterData);
}

void TFilterList::SetItemIndex(int AIndex)
{
    // Set directly as well as through the box, since the signal handler is absent without a box
    // and ignores changes while FCanUpdate is false.
    FItemIndex = AIndex;
    if (FCommoBox)
        FCommoBox->setCurrentIndex(AIndex);
}

void TFilterList::LoadFromIniFile()
{
    try {
        const TTbIniFile ini(FIniFileName);
        BeginUpdate();
        for (const TFilterItem& item : LoadFilterPresets(ini, FSectionName))
            AddItemToFilter(item.Caption, item.FilterData, true);
        EndUpdate();
        // Each added item has set the flag, but presets just read from the file need no saving.
        FWasModify = false;
    } catch (const std::exception& E) {
        EndUpdate();
        LogException(E, QStringLiteral("TFilterList.LoadFromIniFile()"));
    }
}

void TFilterList::SaveToIniFile()
{
    try {
        // The existing file is read first because the whole file is written back, including its
        // other sections.
        TTbIniFile ini(FIniFileName);
        SaveFilterPresets(ini, FSectionName, FItems);
        ini.SaveToFile(FIniFileName, TIniEncoding::Utf8Bom, TIniLayout::WindowsProfile);
        // Reached only when writing did not throw, so after a failure the changes still count as
        // unsaved.
        FWasModify = false;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFilterList.SaveToIniFile()"));
    }
}

TfmFilterName::TfmFilterName(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmFilterName"));
    setWindowTitle(QStringLiteral(" Preset"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Type preset name"), this));
    auto* form = new QFormLayout;
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("edName"));
    form->addRow(QStringLiteral("Name"), FEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmFilterName::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmFilterName::reject);
    // A forbidden character typed or pasted is taken out again at once.
    connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& AText) {
        QString kept;
        for (const QChar c : AText)
            if (!IsForbiddenFilterNameCharacter(c))
                kept += c;
        if (kept == AText)
            return;
        // Moves the cursor back by the number of characters removed: from position 5 in a text of
        // 5 with one taken out, it goes to 4. setText does not emit textEdited, so the handler is
        // not entered again.
        const int cursor = FEdit->cursorPosition() - int(AText.size() - kept.size());
        FEdit->setText(kept);
        FEdit->setCursorPosition(std::max(0, cursor));
        ShowHintInformation(FEdit,
            QStringLiteral("A filter name cannot contain any of the following characters"),
            ForbiddenFilterNameText());
    });
    FEdit->setFocus();
}

QString TfmFilterName::FilterName() const
{
    return FEdit->text().trimmed();
}

// Returning without the base call keeps the dialog open; a name of blanks alone counts as empty
// because FilterName trims it.
void TfmFilterName::accept()
{
    if (FilterName().isEmpty()) {
        ShowHintError(
            FEdit, QString(), QStringLiteral("Filter name is not specified\nPlease specify it"));
        return;
    }
    QDialog::accept();
}

}  // namespace tb
