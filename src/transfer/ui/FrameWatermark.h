#pragma once
// The "Image Watermark" page of the preferences: whether uploads of
// product pictures get a watermark, its file, opacity, place and scale, with
// a live preview that draws it, as the upload's converter does, onto a
// sample picture of the program's own ("ImgForWatermark"). The page binds
// its seven keys to the settings object of the profile being edited. GUI
// thread.

#include "app/CustomBaseFrame.h"

#include <QtGui/QImage>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tb {

class TCustomManagerSettings;
class TFramePreviewImage;
struct TWatermarkSettings;

class TFrameWatermark : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameWatermark(QWidget* AParent = nullptr);
    ~TFrameWatermark() override;

    // Made through the frame base in AParent; null when it could not be
    // made (logged).
    static TFrameWatermark* CreateFrame(QWidget* AParent);
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    // "WatermarkFile" only; EConvertError "not found item <key>" (reading)
    // or "not supported item <key>" (writing) for another.
    QString GetItems(const QString& index) const;
    void SetItems(const QString& index, const QString& Value);
    // "AddImageWatermark" and "WatermarkResize"; "not found boolean item" /
    // "not supported boolean item" for another.
    bool GetBooleanItems(const QString& index) const;
    void SetBooleanItems(const QString& index, bool Value);
    // "WatermarkTransparency", "WatermarkVAlign", "WatermarkHAlign",
    // "WatermarkPercentageSize"; "not found integer item" for another.
    int GetIntegerItems(const QString& index) const;
    void SetIntegerItems(const QString& index, int Value);

    // The settings the controls describe (what an upload would draw).
    TWatermarkSettings WatermarkSettings() const;
    // The sample picture, with the watermark where one is set and its file
    // exists.
    void UpdatePreview();
    // The program's sample picture; null when the resource is missing.
    static QImage GetPreviewImage();
    // The browse button: a picture file chosen through the user's questions.
    void BrowseWatermarkFile();

    QCheckBox* AddImageWatermarkCB() const { return FAddImageWatermarkCB; }
    QWidget* WatermarkGroup() const { return FWatermarkGroup; }
    QLineEdit* WatermarkFileBE() const { return FWatermarkFileBE; }
    QToolButton* WatermarkFileBrowse() const { return FWatermarkFileBrowse; }
    QSpinBox* WatermarkTransparencySE() const { return FWatermarkTransparencySE; }
    QComboBox* WatermarkVAlignCB() const { return FWatermarkVAlignCB; }
    QComboBox* WatermarkHAlignCB() const { return FWatermarkHAlignCB; }
    QCheckBox* cbResizeWatermark() const { return FcbResizeWatermark; }
    QWidget* lcgWaretrarkScale() const { return FlcgWaretrarkScale; }
    QSpinBox* seWatermarkPercentageSize() const { return FseWatermarkPercentageSize; }
    QWidget* pnImagePreview() const { return FpnImagePreview; }
    TFramePreviewImage* FramePreviewImage() const { return FFramePreviewImage; }

private:
    void InitFrame();
    void AddImageWatermarkChanged();
    void ResizeWatermarkChanged();

    QGroupBox* FGroup = nullptr;
    QCheckBox* FAddImageWatermarkCB = nullptr;
    QWidget* FWatermarkGroup = nullptr;
    QLineEdit* FWatermarkFileBE = nullptr;
    QToolButton* FWatermarkFileBrowse = nullptr;
    QSpinBox* FWatermarkTransparencySE = nullptr;
    QComboBox* FWatermarkVAlignCB = nullptr;
    QComboBox* FWatermarkHAlignCB = nullptr;
    QCheckBox* FcbResizeWatermark = nullptr;
    QWidget* FlcgWaretrarkScale = nullptr;
    QSpinBox* FseWatermarkPercentageSize = nullptr;
    QWidget* FpnImagePreview = nullptr;
    TFramePreviewImage* FFramePreviewImage = nullptr;
};

// Registers TFrameWatermark as the preferences' watermark page and its
// picture in the screenshot tour. Main thread, at start.
void RegisterWatermarkPage();

}  // namespace tb
