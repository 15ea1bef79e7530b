#pragma once
// The product pages of the older import/export wizard's options: the export
// adds how images are written (as stored or as full web addresses), the
// import eleven options on categories, manufacturers, images, options and
// special prices. Each frame names its options once (the Info lists, in the
// order saved configurations store them) and reads or sets them by key.
// GUI thread.

#include "importexport/ui/FrameBaseImportExportOptions.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class QWidget;

namespace tb {

class TFrameCategoryAssignment;
class TTbPopupEdit;
class TTbPopupEditProperties;

class TFrameProductsExportOptions : public TFrameBaseExportOptions {
    Q_OBJECT

public:
    explicit TFrameProductsExportOptions(QWidget* AParent = nullptr);
    static TFrameProductsExportOptions* CreateExportOptionsFrame(QWidget* AParent);

    static TImpExpOptionList GetExportOptionsInfo();
    TImpExpOptionList GetOptions() const override;
    void SetOption(const QString& AName, const QString& AValue) override;

    QButtonGroup* rgExportImageMethod() const { return FImageMethod; }

private:
    QButtonGroup* FImageMethod;
};

class TFrameProductsImportOptions : public TFrameBaseImportOptions {
    Q_OBJECT

public:
    explicit TFrameProductsImportOptions(QWidget* AParent = nullptr);
    ~TFrameProductsImportOptions() override;
    static TFrameProductsImportOptions* CreateImportOptionsFrame(QWidget* AParent);

    static TImpExpOptionList GetImportOptionsInfo();
    TImpExpOptionList GetOptions() const override;
    // A value that cannot be set (a manufacturer that is no number) is
    // logged; the control keeps its value.
    void SetOption(const QString& AName, const QString& AValue) override;

    // The default images folder button: the chosen folder becomes the
    // edit's text. The folder dialog starts in the edit's folder when it
    // exists, else in the data folder.
    void beDefaultImagesPathPropertiesButtonClick();
    QString DefaultImagesStartFolder() const;
    // Replaces the folder dialog (tests): start folder in, chosen folder
    // out (empty: cancelled).
    std::function<QString(QWidget* AParent, const QString& AStart)> OnChooseFolder;

    QButtonGroup* rgCategoryImportMethod() const { return FCategoryMethod; }
    TTbPopupEdit* peDefaultCategory() const { return FDefaultCategory; }
    TFrameCategoryAssignment* CategoryAssignment() const { return FCategoryAssignment; }
    QCheckBox* cbCreateCategoryIfNeed() const { return FCreateCategory; }
    QCheckBox* cbDeleteCurrentCategories() const { return FDeleteCategories; }
    QComboBox* lcbDefaultManufacturer() const { return FDefaultManufacturer; }
    QCheckBox* cbCreateManufacturerIfNeed() const { return FCreateManufacturer; }
    QCheckBox* cbUploadImages() const { return FUploadImages; }
    QCheckBox* cbDeleteImages() const { return FDeleteImages; }
    QLineEdit* beDefaultImagesPath() const { return FImagesPath; }
    QToolButton* DefaultImagesPathButton() const { return FImagesPathButton; }
    QWidget* pnlFtpWarningMsg() const { return FFtpWarningPanel; }
    QCheckBox* cbRegenerateOptionsAndValues() const { return FRegenerateOptions; }
    QCheckBox* cbDeleteSpecialPrices() const { return FDeleteSpecials; }

private:
    void SetOptionUnguarded(const QString& AName, const QString& AValue);

    QButtonGroup* FCategoryMethod;
    QGroupBox* FCategoryMethodGroup;
    std::unique_ptr<TTbPopupEditProperties> FCategoryProperties;
    TTbPopupEdit* FDefaultCategory;
    TFrameCategoryAssignment* FCategoryAssignment = nullptr;
    QCheckBox* FCreateCategory;
    QCheckBox* FDeleteCategories;
    QComboBox* FDefaultManufacturer;
    QCheckBox* FCreateManufacturer;
    QCheckBox* FUploadImages;
    QCheckBox* FDeleteImages;
    QLineEdit* FImagesPath;
    QToolButton* FImagesPathButton;
    QWidget* FFtpWarningPanel;
    QPointer<QWidget> FFrameFtpWarning;
    QCheckBox* FRegenerateOptions;
    QCheckBox* FDeleteSpecials;
};

}  // namespace tb
