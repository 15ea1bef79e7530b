/*
 * Shows the product export and import options as Qt controls and converts between those controls
 * and lists of named option values. The option lists come from the product controller; GetOptions
 * fills captions, values and display texts into them from the controls, and SetOption goes the
 * other way, from a key and a text to one control. Import options are matched by position, so the
 * controller's key list, its info list, the indexes in GetOptions and the cases in
 * SetOptionUnguarded have to keep one common order. The import constructor also loads categories
 * and manufacturers, and the page still opens when either load throws a standard exception.
 */
#include "importexport/products/FrameProductsImpExpOptions.h"

#include "app/KqHintPanel.h"
#include "catalog/FrameCategoryAssignment.h"
#include "db/DataOperator.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "importexport/products/engine/ControllerImpExpProductsBase.h"
#include "importexport/products/engine/ProductImportLookups.h"
#include "model/OCConnectionInfo.h"
#include "ui/FtpWarningFrameFactory.h"
#include "ui/PopupEdit.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString& kExportImageMethod = TControllerImpExpProductsBase::ExportImageMethodKey();
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

const QStringList& ImportOptionKeys()
{
    return TControllerImpExpProductsBase::ImportOptionKeys();
}

// Button ids are the positions in AItems, so checkedId() can serve directly as the option's value,
// and reordering the captions would change what a stored number selects. AItems needs at least one
// entry, because button 0 is checked without a test. The buttons belong to AGroup as widgets,
// while the QButtonGroup that ties them together belongs to AOwner.
QButtonGroup* AddRadioGroup(QWidget* AOwner, QGroupBox* AGroup, const QStringList& AItems)
{
    auto* layout = new QVBoxLayout(AGroup);
    auto* buttons = new QButtonGroup(AOwner);
    for (int i = 0; i < AItems.size(); ++i) {
        auto* button = new QRadioButton(AItems.at(i), AGroup);
        buttons->addButton(button, i);
        layout->addWidget(button);
    }
    buttons->button(0)->setChecked(true);
    return buttons;
}

// Gives the display text that goes with checkedId(): when no button is checked, the id is -1 and
// this text is empty.
QString CheckedCaption(const QButtonGroup* AGroup)
{
    const QAbstractButton* button = AGroup->checkedButton();
    return button ? button->text() : QString();
}

// The index as the selected item; a number outside the items leaves none
// selected, so that the summary shows no item for it.
void SelectIndex(QButtonGroup* AGroup, int AIndex)
{
    if (QAbstractButton* button = AGroup->button(AIndex)) {
        button->setChecked(true);
        return;
    }
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so exclusivity is
    // lifted while the buttons are cleared. It is restored afterwards, otherwise the user could
    // check several radio buttons at once.
    AGroup->setExclusive(false);
    for (QAbstractButton* button : AGroup->buttons())
        button->setChecked(false);
    AGroup->setExclusive(true);
}

// Takes the whole trimmed text as a decimal integer: " 2 " gives 2, while "", "1.5" and "2x" give
// ADefault. The range is not checked here; SelectIndex deals with numbers that have no button.
int IntegerOr(const QString& AText, int ADefault)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

// Builds a complete entry from a check box: a checked box gives the value true with the display
// text "Yes", an unchecked one false with "No". AName has to be the key already in the list,
// because callers overwrite the whole entry with the result.
TImpExpOption CheckOption(const QString& AName, const QCheckBox* ABox, const QString& ACaption)
{
    return TImpExpOption{AName, ABox->isChecked(), ACaption, ABox->isChecked() ? kYes : kNo};
}

// The box is appended to ALayout, so the order of the calls is the order on the page. ACaption
// follows Qt's mnemonic rules, where a literal ampersand is written as "&&".
QCheckBox* AddCheck(QWidget* AParent, QVBoxLayout* ALayout, const QString& AName,
    const QString& ACaption, bool AChecked, const QString& AHint = {})
{
    auto* box = new QCheckBox(ACaption, AParent);
    box->setObjectName(AName);
    box->setChecked(AChecked);
    if (!AHint.isEmpty())
        box->setToolTip(AHint);
    ALayout->addWidget(box);
    return box;
}

TKqHintPanel* AddHint(
    QWidget* AParent, QVBoxLayout* ALayout, const QString& AName, const QString& AText)
{
    auto* hint = new TKqHintPanel(AParent);
    hint->setObjectName(AName);
    hint->SetLabelText(AText);
    ALayout->addWidget(hint);
    return hint;
}

}  // namespace

// --- export ------------------------------------------------------------------

TFrameProductsExportOptions::TFrameProductsExportOptions(QWidget* AParent)
    : TFrameBaseExportOptions(AParent)
{
    setObjectName(QStringLiteral("FrameProductsExportOptions"));
    SetMethodCaptions(QStringLiteral("Products you'd like to export"),
        {QStringLiteral("All Products"), QStringLiteral("Selected Products")},
        QStringLiteral("Multiple Values Separator"));
    auto* group = new QGroupBox(QStringLiteral("Export Image Method"), this);
    group->setObjectName(QStringLiteral("rgExportImageMethod"));
    FImageMethod = AddRadioGroup(this, group,
        {QStringLiteral("As Is (Simply export image names as they are specified in products)"),
            QStringLiteral("Full (Generate full image URLs using \"Store URL\" setting specified "
                           "in Preferences)")});
    // Above the stretch the base frame ends with.
    FrameLayout()->insertWidget(FrameLayout()->count() - 1, group);
}

TFrameProductsExportOptions* TFrameProductsExportOptions::CreateExportOptionsFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameProductsExportOptions>(AParent);
}

// Static, so the option names can be asked for without building a frame. GetOptions starts from
// the same list and fills in the state of the controls.
TImpExpOptionList TFrameProductsExportOptions::GetExportOptionsInfo()
{
    return TControllerImpExpProductsBase::ExportOptionsInfo();
}

// Entry 0 is the image method, so the controller's list must hold at least that entry. The value
// is the button's position, for example 1 for full image URLs, or -1 when SetOption left no button
// checked.
TImpExpOptionList TFrameProductsExportOptions::GetOptions() const
{
    TImpExpOptionList options = GetExportOptionsInfo();
    options[0].Caption = QStringLiteral("Export Image Method");
    options[0].Value = FImageMethod->checkedId();
    options[0].DisplayValue = CheckedCaption(FImageMethod);
    return options;
}

void TFrameProductsExportOptions::SetOption(const QString& AName, const QString& AValue)
{
    // A text that is no number falls back to 0, "As Is", but a number without a button, such as
    // "7", clears the selection. Other names are ignored.
    if (AName == kExportImageMethod)
        SelectIndex(FImageMethod, IntegerOr(AValue, 0));
}

// --- import ------------------------------------------------------------------

TFrameProductsImportOptions::TFrameProductsImportOptions(QWidget* AParent)
    : TFrameBaseImportOptions(AParent)
{
    setObjectName(QStringLiteral("FrameProductsImportOptions"));
    SetMethodCaptions(QStringLiteral("Import Method"),
        {QStringLiteral("Add and Modify "),
            QStringLiteral("Add Only (Only add new products and do not modify existing)"),
            QStringLiteral("Modify Only (Only update existing products and do not add new)"),
            QStringLiteral("Just Add (Do not search for existing products)")},
        QStringLiteral("Multiple Values Separator"));
    QVBoxLayout* frame = FrameLayout();
    // The index of the stretch, the frame's last item. With 3 items it starts at 2: the first
    // group is inserted there and pushes the stretch to 3, which is where the next group goes. The
    // lambda below captures it by reference and advances it, so groups appear in the order of the
    // addGroup calls and the stretch stays last.
    int at = frame->count() - 1;  // above the stretch
    const auto addGroup = [&](const QString& AName, const QString& ACaption) {
        auto* group = new QGroupBox(ACaption, this);
        group->setObjectName(AName);
        frame->insertWidget(at++, group);
        return new QVBoxLayout(group);
    };

    // Categories.
    QVBoxLayout* categories =
        addGroup(QStringLiteral("lgCategoryOptions"), QStringLiteral("Category Options "));
    FCategoryMethodGroup = new QGroupBox(QStringLiteral("Categories Identification Method"), this);
    FCategoryMethodGroup->setObjectName(QStringLiteral("rgCategoryImportMethod"));
    // The positions are the stored values: 0 for the full path, 1 for the name only and 2 for the
    // category ID. A caption inserted in between would shift the meaning of values already saved.
    FCategoryMethod = AddRadioGroup(this, FCategoryMethodGroup,
        {QStringLiteral("Full Category Path (Use this option if you use full category path in "
                        ".csv file) "),
            QStringLiteral("Category Name Only (Use this option if you use end-level category "
                           "name in .csv file) "),
            QStringLiteral("Category ID (Use this option if you use category id in .csv file)")});
    categories->addWidget(FCategoryMethodGroup);
    auto* categoryLabel = new QLabel(QStringLiteral("If there's no category specified for a "
                                                    "product it will be imported into default "
                                                    "category specified below"),
        this);
    categoryLabel->setWordWrap(true);
    categories->addWidget(categoryLabel);
    // The edit gets only a raw pointer to these properties, so they must exist before it and
    // outlive it. As a member they would be destroyed before the QWidget base class deletes its
    // child widgets, which is why the destructor deletes the edit explicitly.
    FCategoryProperties = std::make_unique<TTbPopupEditProperties>();
    FDefaultCategory = new TTbPopupEdit(this, FCategoryProperties.get());
    FDefaultCategory->setObjectName(QStringLiteral("peDefaultCategory"));
    categories->addWidget(FDefaultCategory);
    FCreateCategory = AddCheck(this, categories, QStringLiteral("cbCreateCategoryIfNeed"),
        QStringLiteral("If category is not found then create new category"), true);
    FDeleteCategories = AddCheck(this, categories, QStringLiteral("cbDeleteCurrentCategories"),
        QStringLiteral("Remove product(s) from current category(ies)"), false,
        QStringLiteral("Products to be imported will be taken away from the category(ies) they "
                       "are currently assigned to and will be placed to category(ies) indicated "
                       "in the file."));

    // Manufacturers.
    QVBoxLayout* manufacturers =
        addGroup(QStringLiteral("lgManufacturerOptions"), QStringLiteral("Manufacturer Options"));
    auto* manufacturerLabel = new QLabel(QStringLiteral("If there's no manufacturer specified for "
                                                        "a product, default manufacturer "
                                                        "specified below will be assigned"),
        this);
    manufacturerLabel->setWordWrap(true);
    manufacturers->addWidget(manufacturerLabel);
    FDefaultManufacturer = new QComboBox(this);
    FDefaultManufacturer->setObjectName(QStringLiteral("lcbDefaultManufacturer"));
    FDefaultManufacturer->setToolTip(QStringLiteral("Manufacturer"));
    manufacturers->addWidget(FDefaultManufacturer);
    FCreateManufacturer =
        AddCheck(this, manufacturers, QStringLiteral("cbCreateManufacturerIfNeed"),
            QStringLiteral("If manufacturer is not found then create new manufacturer"), true);

    // Images.
    QVBoxLayout* images =
        addGroup(QStringLiteral("lgImagesOptions"), QStringLiteral("Images Options"));
    FUploadImages = AddCheck(
        this, images, QStringLiteral("cbUploadImages"), QStringLiteral("Upload Images"), true);
    FDeleteImages = AddCheck(this, images, QStringLiteral("cbDeleteImages"),
        QStringLiteral("Remove images before import"), false,
        QStringLiteral("If you are updating existing products and want to replace images for "
                       "them, you should check Delete product images before import option, "
                       "otherwise new pictures will be uploaded to existing ones."));
    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = new QLabel(QStringLiteral("Default images path"), this);
    pathLabel->setObjectName(QStringLiteral("lciDefImagesPath"));
    FImagesPath = new QLineEdit(this);
    FImagesPath->setObjectName(QStringLiteral("beDefaultImagesPath"));
    FImagesPathButton = new QToolButton(this);
    FImagesPathButton->setObjectName(QStringLiteral("beDefaultImagesPathButton"));
    FImagesPathButton->setText(QStringLiteral("..."));
    FImagesPathButton->setToolTip(QStringLiteral("Choose a folder"));
    connect(FImagesPathButton, &QToolButton::clicked, this,
        [this] { beDefaultImagesPathPropertiesButtonClick(); });
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(FImagesPath, 1);
    pathRow->addWidget(FImagesPathButton);
    images->addLayout(pathRow);
    AddHint(this, images, QStringLiteral("frHintPanel1"),
        QStringLiteral("The default images path is put before every image name that holds "
                       "neither a full local path with a drive letter nor a full web address "
                       "with scheme and domain; a full path in the file makes it ignored. It "
                       "may be a local folder or the address of a web folder."));
    FFtpWarningPanel = new QWidget(this);
    FFtpWarningPanel->setObjectName(QStringLiteral("pnlFtpWarningMsg"));
    auto* warningLayout = new QVBoxLayout(FFtpWarningPanel);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    images->addWidget(FFtpWarningPanel);
    // The warning shows its panel while the shop's FTP connection is not
    // valid; without a warning frame the panel stays hidden.
    FFtpWarningPanel->hide();
    if (const TFtpWarningFrameFactory& factory = FtpWarningFrameFactory())
        FFrameFtpWarning = factory(FFtpWarningPanel);

    // Options and values.
    QVBoxLayout* options =
        addGroup(QStringLiteral("lgOptionsAndValues"), QStringLiteral("Options && Values"));
    FRegenerateOptions = AddCheck(this, options, QStringLiteral("cbRegenerateOptionsAndValues"),
        QStringLiteral("Regenerate products options && values"), false);
    AddHint(this, options, QStringLiteral("frhp1"),
        QStringLiteral("If products already have options and values assigned, they will be "
                       "<b>removed and substituted</b> by ones, provided in the import file. "
                       "<br>If you leave the box unchecked, new options and values (provided in "
                       "the file) will be added to products without removing existing options "
                       "and values (assigned previously)."));
    FDeleteSpecials = AddCheck(this, options, QStringLiteral("cbDeleteSpecialPrices"),
        QStringLiteral("Delete special prices before import"), true);

    // The category popup (single choice) and the manufacturers, read once.
    try {
        // When this throws, FCategoryAssignment keeps its initial nullptr and the page opens
        // without a category choice. GetOptions and SetOptionUnguarded therefore test the pointer
        // before they use it.
        FCategoryAssignment = TFrameCategoryAssignment::CreatePopUp(
            GetOCConnectionInfo(), caftSingle, nullptr, FCategoryProperties.get());
        FCategoryProperties->SetPopupMinWidth(500);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameProductsImportOptions.CreateImportOptionsFrame"));
    }
    // The blank first item carries id 0 and stands for no default manufacturer. It is added before
    // the database is read, so the list has a valid item to select even without a connection or
    // after a failed read.
    FDefaultManufacturer->addItem(QString(), 0);
    try {
        if (TTbConnection* connection = TDataOperator::GetConnection())
            for (const auto& [id, name] : ReadManufacturerChoices(*connection))
                FDefaultManufacturer->addItem(name, id);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameProductsImportOptions.CreateImportOptionsFrame"));
    }
    FDefaultManufacturer->setCurrentIndex(0);
    // No category chosen yet: an empty edit.
    FDefaultCategory->SetTextToDisplay(QString());
}

TFrameProductsImportOptions::~TFrameProductsImportOptions()
{
    // The edit goes before the properties it reads.
    delete FDefaultCategory;
    // The pointer is null when no factory supplied a warning frame, and QPointer also turns null
    // if the frame was already deleted elsewhere. Deleting null does nothing, so neither case
    // needs a test.
    delete FFrameFtpWarning.data();
    // Still null if creating the popup failed in the constructor, which delete accepts.
    delete FCategoryAssignment;
}

TFrameProductsImportOptions* TFrameProductsImportOptions::CreateImportOptionsFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameProductsImportOptions>(AParent);
}

TImpExpOptionList TFrameProductsImportOptions::GetImportOptionsInfo()
{
    return TControllerImpExpProductsBase::ImportOptionsInfo();
}

// Fills the controller's list by fixed index, so it must hold at least eleven entries, in the
// order the cases of SetOptionUnguarded use. Index 3, for example, is the default manufacturer in
// both places.
TImpExpOptionList TFrameProductsImportOptions::GetOptions() const
{
    TImpExpOptionList o = GetImportOptionsInfo();
    o[0].Caption = FCategoryMethodGroup->title();
    o[0].Value = FCategoryMethod->checkedId();
    o[0].DisplayValue = CheckedCaption(FCategoryMethod);
    o[1].Caption = QStringLiteral("Default category");
    // A missing popup and an empty selection both end as -1, the value for no default category. If
    // the popup reports several ids, only the first is used.
    const QList<int> categories =
        FCategoryAssignment ? FCategoryAssignment->CurrentCategories() : QList<int>{-1};
    o[1].Value = categories.isEmpty() ? -1 : categories.first();
    o[1].DisplayValue = FDefaultCategory->TextToDisplay();
    // The entry is replaced as a whole, so its own name is passed back in to keep the key.
    o[2] = CheckOption(
        o[2].Name, FCreateCategory, QStringLiteral("If Category Not Found Then Create New"));
    o[3].Caption = QStringLiteral("Default Manufacturer");
    // With no current item, currentData() is an invalid QVariant and toInt() gives 0, the same id
    // as the blank item. If a configuration names manufacturer 42 and the list lacks it, the
    // option therefore reads back as 0 with an empty text.
    o[3].Value = FDefaultManufacturer->currentData().toInt();
    o[3].DisplayValue = FDefaultManufacturer->currentText();
    o[4] = CheckOption(o[4].Name, FCreateManufacturer,
        QStringLiteral("If Manufacturer Not Found Then Create New"));
    o[5] = CheckOption(o[5].Name, FUploadImages, FUploadImages->text());
    o[6].Caption = QStringLiteral("Default images path");
    o[6].Value = FImagesPath->text();
    o[6].DisplayValue = FImagesPath->text();
    o[7] = CheckOption(o[7].Name, FDeleteCategories, FDeleteCategories->text());
    // The box's caption holds "&&" so that Qt draws one ampersand; the summary text needs the
    // plain "&". The replacement works on a copy because QString::replace changes the string in
    // place.
    o[8] = CheckOption(o[8].Name, FRegenerateOptions,
        QString(FRegenerateOptions->text()).replace(QStringLiteral("&&"), QStringLiteral("&")));
    o[9] = CheckOption(o[9].Name, FDeleteSpecials, FDeleteSpecials->text());
    o[10] = CheckOption(o[10].Name, FDeleteImages, FDeleteImages->text());
    return o;
}

// Errors stop here, so one unusable value does not keep the caller from setting the remaining
// options.
void TFrameProductsImportOptions::SetOption(const QString& AName, const QString& AValue)
{
    try {
        SetOptionUnguarded(AName, AValue);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameProductsImportOptions.SetOption"));
    }
}

void TFrameProductsImportOptions::SetOptionUnguarded(const QString& AName, const QString& AValue)
{
    const QStringList& keys = ImportOptionKeys();
    // indexOf gives -1 for a name that is not among the keys, which lands in the default case and
    // is ignored. The case numbers are positions in the key list, so a key inserted in the middle
    // means renumbering the cases after it, along with the indexes in GetOptions.
    switch (keys.indexOf(AName)) {
    case 0:
        // Unlike the export page, a text that is no number becomes -1 here. No button has that id,
        // so the selection is cleared instead of falling back to the first method.
        SelectIndex(FCategoryMethod, IntegerOr(AValue, -1));
        break;
    case 1:
        // The popup is set first and its resulting value is then handed to the edit, so that the
        // two agree: GetOptions takes the id from the popup but the display text from the edit.
        // Without a popup the value is dropped.
        if (FCategoryAssignment) {
            FCategoryAssignment->SetCurrentCategoriesAsCommaString(AValue);
            QVariant value;
            FCategoryAssignment->GetValue(value);
            FDefaultCategory->SetEditValue(value);
        }
        break;
    case 2:
        FCreateCategory->setChecked(OptionTextToBoolean(AValue, true));
        break;
    case 3: {
        // The number is checked before the combo box is touched, so a bad text such as "" or "abc"
        // throws while the old choice is still in place. SetOption catches and logs it.
        bool ok = false;
        const int id = AValue.trimmed().toInt(&ok);
        if (!ok)
            throw EInvalidArgument(
                QStringLiteral("\"%1\" is not a valid integer value").arg(AValue));
        // An id not in the list shows no text.
        FDefaultManufacturer->setCurrentIndex(FDefaultManufacturer->findData(id));
        break;
    }
    case 4:
        FCreateManufacturer->setChecked(OptionTextToBoolean(AValue, true));
        break;
    case 5:
        FUploadImages->setChecked(OptionTextToBoolean(AValue, true));
        break;
    case 6:
        // Stored exactly as given, without trimming or checking, since it may be a web address as
        // well as a folder.
        FImagesPath->setText(AValue);
        break;
    case 7:
        FDeleteCategories->setChecked(OptionTextToBoolean(AValue, false));
        break;
    case 8:
        FRegenerateOptions->setChecked(OptionTextToBoolean(AValue, false));
        break;
    case 9:
        FDeleteSpecials->setChecked(OptionTextToBoolean(AValue, false));
        break;
    case 10:
        FDeleteImages->setChecked(OptionTextToBoolean(AValue, true));
        break;
    default:
        break;
    }
}

QString TFrameProductsImportOptions::DefaultImagesStartFolder() const
{
    const QString text = FImagesPath->text().trimmed();
    // A web address or a folder that no longer exists fails isDir(), so the dialog then opens in
    // the user data folder.
    if (!text.isEmpty() && QFileInfo(text).isDir())
        return text;
    return GetUserDataDir(true);
}

void TFrameProductsImportOptions::beDefaultImagesPathPropertiesButtonClick()
{
    const QString start = DefaultImagesStartFolder();
    // OnChooseFolder, when set, takes the place of the modal dialog. Both report a cancelled
    // choice as an empty string, which leaves the edit as it was. A chosen path is shown with the
    // platform's separators, so on Windows "C:/shop/img" becomes "C:\shop\img".
    const QString chosen = OnChooseFolder
        ? OnChooseFolder(this, start)
        : QFileDialog::getExistingDirectory(this, QStringLiteral("Default images path"), start);
    if (!chosen.isEmpty())
        FImagesPath->setText(QDir::toNativeSeparators(chosen));
}

}  // namespace tb
