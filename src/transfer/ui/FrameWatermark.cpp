/*
 * Builds the watermark preferences page, keeps its controls and the profile's settings in step by
 * key name, and redraws a sample picture as they change. Input arrives from the user through
 * widget signals and from the settings object through the keyed getters and setters; both ways end
 * in UpdatePreview, which reads the controls afresh, so they are the one place the state is held.
 * The constructor only makes and wires the controls; the preview frame comes with InitFrame, which
 * is why pages are made through CreateFrame. At the end the page is registered with the
 * preferences and with the screenshot tour.
 */
#include "transfer/ui/FrameWatermark.h"

#include "app/PreferencesPages.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "foundation/FormatConverter.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "transfer/ImageConverter.h"
#include "transfer/ui/FramePreviewImage.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

// Qt's file dialog filter form: ";;" parts the entries, and the patterns stand in the brackets,
// parted by spaces.
const QString kWatermarkPictureFilter = QStringLiteral(
    "All (*.gif *.jpg *.jpeg *.png);;CompuServe GIF Image (*.gif);;JPEG Image File (*.jpg);;"
    "JPEG Image File (*.jpeg);;PNG Portable Network Graphics (*.png)");

// Keys match without regard to case, so "watermarkfile" finds the same control as "WatermarkFile".
bool IsWatermarkKey(const QString& AIndex, const char* AKey)
{
    return AIndex.compare(QLatin1String(AKey), Qt::CaseInsensitive) == 0;
}

// The percent sign is only a suffix on display; value() stays a plain number from 1 to 100.
QSpinBox* WatermarkPercentBox(QWidget* AParent, const QString& AName, int AValue)
{
    auto* box = new QSpinBox(AParent);
    box->setObjectName(AName);
    // The range must come before the value: a new QSpinBox ends at 99, so the scale's default of
    // 100 would otherwise be cut to 99.
    box->setRange(1, 100);
    box->setSuffix(QStringLiteral(" %"));
    box->setValue(AValue);
    return box;
}

}  // namespace

// Makes the controls with their defaults and connects them last. The preview frame does not exist
// yet, so until InitFrame has run UpdatePreview returns at once. The widgets belong to their Qt
// parents and go with the page.
TFrameWatermark::TFrameWatermark(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameWatermark"));
    auto* layout = new QVBoxLayout(this);
    FGroup = new QGroupBox(QStringLiteral("Image Watermark"), this);
    FGroup->setObjectName(QStringLiteral("gbImageWatermark"));
    layout->addWidget(FGroup);
    auto* groupLayout = new QVBoxLayout(FGroup);
    FAddImageWatermarkCB = new QCheckBox(QStringLiteral("Add image watermark"), FGroup);
    FAddImageWatermarkCB->setObjectName(QStringLiteral("AddImageWatermarkCB"));
    groupLayout->addWidget(FAddImageWatermarkCB);

    // One container for all the rows below the check box, so that AddImageWatermarkChanged can
    // grey them with a single call.
    FWatermarkGroup = new QWidget(FGroup);
    FWatermarkGroup->setObjectName(QStringLiteral("lcgWatermark"));
    groupLayout->addWidget(FWatermarkGroup);
    auto* form = new QFormLayout(FWatermarkGroup);
    form->setContentsMargins(18, 0, 0, 0);
    auto* fileRow = new QHBoxLayout();
    FWatermarkFileBE = new QLineEdit(FWatermarkGroup);
    FWatermarkFileBE->setObjectName(QStringLiteral("WatermarkFileBE"));
    FWatermarkFileBrowse = new QToolButton(FWatermarkGroup);
    FWatermarkFileBrowse->setObjectName(QStringLiteral("WatermarkFileBrowse"));
    FWatermarkFileBrowse->setText(QStringLiteral("..."));
    fileRow->addWidget(FWatermarkFileBE, 1);
    fileRow->addWidget(FWatermarkFileBrowse);
    form->addRow(QStringLiteral("Filename"), fileRow);
    FWatermarkTransparencySE =
        WatermarkPercentBox(FWatermarkGroup, QStringLiteral("WatermarkTransparencySE"), 50);
    form->addRow(QStringLiteral("Opacity"), FWatermarkTransparencySE);
    // The positions are the ordinals of the vertical and horizontal places.
    FWatermarkVAlignCB = new QComboBox(FWatermarkGroup);
    FWatermarkVAlignCB->setObjectName(QStringLiteral("WatermarkVAlignCB"));
    // The index itself is what gets stored and cast to the enum, so reordering these entries would
    // change the meaning of numbers already saved. The same holds for the horizontal list.
    FWatermarkVAlignCB->addItems(
        {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Center")});
    FWatermarkVAlignCB->setCurrentIndex(int(TWatermarkVAlign::wvaBottom));
    form->addRow(QStringLiteral("Vertical Align"), FWatermarkVAlignCB);
    FWatermarkHAlignCB = new QComboBox(FWatermarkGroup);
    FWatermarkHAlignCB->setObjectName(QStringLiteral("WatermarkHAlignCB"));
    FWatermarkHAlignCB->addItems(
        {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
    FWatermarkHAlignCB->setCurrentIndex(int(TWatermarkHAlign::whaRight));
    form->addRow(QStringLiteral("Horizontal Align"), FWatermarkHAlignCB);
    FcbResizeWatermark =
        new QCheckBox(QStringLiteral("Enable to resize a watermark"), FWatermarkGroup);
    FcbResizeWatermark->setObjectName(QStringLiteral("cbResizeWatermark"));
    form->addRow(FcbResizeWatermark);
    FlcgWaretrarkScale = new QWidget(FWatermarkGroup);
    FlcgWaretrarkScale->setObjectName(QStringLiteral("lcgWaretrarkScale"));
    auto* scaleRow = new QHBoxLayout(FlcgWaretrarkScale);
    scaleRow->setContentsMargins(0, 0, 0, 0);
    scaleRow->addWidget(
        new QLabel(QStringLiteral("Set scale of the Watermark in"), FlcgWaretrarkScale));
    FseWatermarkPercentageSize =
        WatermarkPercentBox(FlcgWaretrarkScale, QStringLiteral("seWatermarkPercentageSize"), 100);
    scaleRow->addWidget(FseWatermarkPercentageSize);
    scaleRow->addWidget(
        new QLabel(QStringLiteral("of the total size of the picture"), FlcgWaretrarkScale));
    scaleRow->addStretch();
    // The resize box starts unchecked and no toggled signal has come, so the scale row has to be
    // disabled by hand to match it.
    FlcgWaretrarkScale->setEnabled(false);
    form->addRow(FlcgWaretrarkScale);

    FpnImagePreview = new QWidget(FGroup);
    FpnImagePreview->setObjectName(QStringLiteral("pnImagePreview"));
    FpnImagePreview->setMinimumSize(320, 220);
    auto* previewLayout = new QVBoxLayout(FpnImagePreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives spare height to the preview; the panel is empty here and gets its
    // frame in InitFrame.
    groupLayout->addWidget(FpnImagePreview, 1);

    // Connected after the defaults are set, so filling the controls above raises no preview
    // updates.
    connect(
        FAddImageWatermarkCB, &QCheckBox::toggled, this, [this] { AddImageWatermarkChanged(); });
    connect(FcbResizeWatermark, &QCheckBox::toggled, this, [this] { ResizeWatermarkChanged(); });
    for (QSpinBox* box : {FWatermarkTransparencySE, FseWatermarkPercentageSize})
        connect(box, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    for (QComboBox* box : {FWatermarkVAlignCB, FWatermarkHAlignCB})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    // editingFinished comes on Enter or when the focus leaves, not at each keystroke, so
    // half-typed paths are not looked up. It does not come after setText either: code that sets
    // the path must call UpdatePreview itself.
    connect(FWatermarkFileBE, &QLineEdit::editingFinished, this, [this] { UpdatePreview(); });
    connect(FWatermarkFileBrowse, &QToolButton::clicked, this, [this] { BrowseWatermarkFile(); });
}

TFrameWatermark::~TFrameWatermark() = default;

// Constructor and InitFrame run inside the try, so a failure in either is logged and ends as null;
// callers have to test the result.
TFrameWatermark* TFrameWatermark::CreateFrame(QWidget* AParent)
{
    try {
        auto* frame = CreateBaseFrame<TFrameWatermark>(AParent);
        frame->InitFrame();
        return frame;
    } catch (const std::exception& E) {
        LogPictureFrameError(E, QStringLiteral("TFrameWatermark.CreateFrame"));
        return nullptr;
    }
}

void TFrameWatermark::InitFrame()
{
    // May be null when the preview could not be made; the page then still works, since
    // UpdatePreview checks for it.
    FFramePreviewImage = TFramePreviewImage::CreateFrame(FpnImagePreview);
    // No toggled signal has fired yet, so this call brings the enabled state in line with the box
    // and draws the first sample.
    AddImageWatermarkChanged();
}

// Binds the keys in three groups by value type. The key lists must agree with what the matching
// getter and setter know, as those throw EConvertError for a strange key. The lambdas hold this
// page, so they may be called only while it lives.
void TFrameWatermark::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    AManagerSettings.AddControlsProperty(
        TGetStringItemProperties([this](const QString& AKey) { return GetItems(AKey); }),
        TSetStringItemProperties(
            [this](const QString& AKey, const QString& AValue) { SetItems(AKey, AValue); }),
        {QStringLiteral("WatermarkFile")});
    AManagerSettings.AddControlsProperty(
        TGetBooleanItemProperties([this](const QString& AKey) { return GetBooleanItems(AKey); }),
        TSetBooleanItemProperties(
            [this](const QString& AKey, bool AValue) { SetBooleanItems(AKey, AValue); }),
        {QStringLiteral("AddImageWatermark"), QStringLiteral("WatermarkResize")});
    AManagerSettings.AddControlsProperty(
        TGetIntegerItemProperties([this](const QString& AKey) { return GetIntegerItems(AKey); }),
        TSetIntegerItemProperties(
            [this](const QString& AKey, int AValue) { SetIntegerItems(AKey, AValue); }),
        {QStringLiteral("WatermarkTransparency"), QStringLiteral("WatermarkVAlign"),
            QStringLiteral("WatermarkHAlign"), QStringLiteral("WatermarkPercentageSize")});
}

QString TFrameWatermark::GetItems(const QString& index) const
{
    if (IsWatermarkKey(index, "WatermarkFile"))
        return FWatermarkFileBE->text().trimmed();
    throw EConvertError(QStringLiteral("not found item ") + index);
}

// Checks the key first, so a wrong one leaves the controls untouched.
void TFrameWatermark::SetItems(const QString& index, const QString& Value)
{
    if (!IsWatermarkKey(index, "WatermarkFile"))
        throw EConvertError(QStringLiteral("not supported item ") + index);
    FWatermarkFileBE->setText(Value.trimmed());
    // setText raises no editingFinished, so the preview is refreshed here.
    UpdatePreview();
}

bool TFrameWatermark::GetBooleanItems(const QString& index) const
{
    if (IsWatermarkKey(index, "AddImageWatermark"))
        return FAddImageWatermarkCB->isChecked();
    if (IsWatermarkKey(index, "WatermarkResize"))
        return FcbResizeWatermark->isChecked();
    throw EConvertError(QStringLiteral("not found boolean item ") + index);
}

// No refresh is needed here: when the state really changes, toggled runs the page's handler, which
// sets the enabled rows and redraws. Setting the value already shown does nothing.
void TFrameWatermark::SetBooleanItems(const QString& index, bool Value)
{
    if (IsWatermarkKey(index, "AddImageWatermark"))
        FAddImageWatermarkCB->setChecked(Value);
    else if (IsWatermarkKey(index, "WatermarkResize"))
        FcbResizeWatermark->setChecked(Value);
    else
        throw EConvertError(QStringLiteral("not supported boolean item ") + index);
}

// For the alignments the answer is the position in the list, not its text: "Bottom" reads as 1 and
// "Center" as 2.
int TFrameWatermark::GetIntegerItems(const QString& index) const
{
    if (IsWatermarkKey(index, "WatermarkTransparency"))
        return FWatermarkTransparencySE->value();
    if (IsWatermarkKey(index, "WatermarkVAlign"))
        return FWatermarkVAlignCB->currentIndex();
    if (IsWatermarkKey(index, "WatermarkHAlign"))
        return FWatermarkHAlignCB->currentIndex();
    if (IsWatermarkKey(index, "WatermarkPercentageSize"))
        return FseWatermarkPercentageSize->value();
    throw EConvertError(QStringLiteral("not found integer item ") + index);
}

// The two kinds of control treat numbers out of range differently. The spin boxes clamp to their
// range, so 0 becomes 1 and 250 becomes 100, while the lists ignore such a number.
void TFrameWatermark::SetIntegerItems(const QString& index, int Value)
{
    // A stored place outside the lists keeps the box's own.
    const auto place = [Value](QComboBox* ABox) {
        // With three entries, 0 to 2 are taken; 3 or -1 leaves the choice as it was. Passing -1 on
        // would clear the selection, and WatermarkSettings would then cast that index to 255.
        if (Value >= 0 && Value < ABox->count())
            ABox->setCurrentIndex(Value);
    };
    if (IsWatermarkKey(index, "WatermarkTransparency"))
        FWatermarkTransparencySE->setValue(Value);
    else if (IsWatermarkKey(index, "WatermarkVAlign"))
        place(FWatermarkVAlignCB);
    else if (IsWatermarkKey(index, "WatermarkHAlign"))
        place(FWatermarkHAlignCB);
    else if (IsWatermarkKey(index, "WatermarkPercentageSize"))
        FseWatermarkPercentageSize->setValue(Value);
    else
        throw EConvertError(QStringLiteral("not found integer item ") + index);
}

// Runs when the box is toggled and once from InitFrame. Switching off greys the rows and the
// preview but keeps their values; the redraw then shows the plain sample.
void TFrameWatermark::AddImageWatermarkChanged()
{
    const bool on = FAddImageWatermarkCB->isChecked();
    FWatermarkGroup->setEnabled(on);
    FpnImagePreview->setEnabled(on);
    UpdatePreview();
}

void TFrameWatermark::ResizeWatermarkChanged()
{
    FlcgWaretrarkScale->setEnabled(FcbResizeWatermark->isChecked());
    UpdatePreview();
}

// Reads the controls at the moment of the call. The narrowing casts lose nothing: the percentages
// lie within 1 to 100 and the list positions within 0 to 2.
TWatermarkSettings TFrameWatermark::WatermarkSettings() const
{
    TWatermarkSettings settings;
    settings.WatermarkFile = FWatermarkFileBE->text().trimmed();
    settings.WatermarkOpacity = std::uint8_t(FWatermarkTransparencySE->value());
    settings.WatermarkVAlign = TWatermarkVAlign(std::uint8_t(FWatermarkVAlignCB->currentIndex()));
    settings.WatermarkHAlign = TWatermarkHAlign(std::uint8_t(FWatermarkHAlignCB->currentIndex()));
    // Set whatever the check box says; UpdatePreview tests the box itself before it asks for these
    // settings.
    settings.AddWatermark = true;
    settings.WatermarkResize = FcbResizeWatermark->isChecked();
    // Filled in even when resizing is off; WatermarkResize tells whether it counts.
    settings.WatermarkPercentageSize = std::uint8_t(FseWatermarkPercentageSize->value());
    return settings;
}

QImage TFrameWatermark::GetPreviewImage()
{
    // The format is named because the resource path has no extension to tell it.
    return QImage(QStringLiteral(":/rcdata/ImgForWatermark"), "JPEG");
}

// Starts from a fresh sample each time, so marks never pile up on one another. SetPicture goes
// back to the fitted view, so a change of any control also drops the zoom the user had chosen.
void TFrameWatermark::UpdatePreview()
{
    if (!FFramePreviewImage)
        return;
    QImage sample = GetPreviewImage();
    if (sample.isNull()) {
        LogPictureFrameError(EInvalidArgument(QStringLiteral("The sample picture cannot be read")),
            QStringLiteral("TFrameWatermark.GetPreviewImage"));
        // Clears the frame so that no earlier picture stays behind looking current.
        FFramePreviewImage->ClearPicture();
        return;
    }
    const QString file = FWatermarkFileBE->text().trimmed();
    // An empty path, a missing file or a folder is no error here: the plain sample is shown
    // instead.
    if (FAddImageWatermarkCB->isChecked() && !file.isEmpty() && QFileInfo(file).isFile()) {
        // Gives the drawing a 32-bit picture with alpha to work on, whatever format the JPEG was
        // read in.
        QImage marked = sample.convertToFormat(QImage::Format_ARGB32);
        TImageConverter::DrawWatermarkOnImage(marked, WatermarkSettings());
        FFramePreviewImage->SetPicture({marked, "jpg"});
        return;
    }
    FFramePreviewImage->SetPicture({sample, "jpg"});
}

// Runs as a slot, and Qt does not support exceptions leaving one, so they are caught and logged
// here.
void TFrameWatermark::BrowseWatermarkFile()
{
    try {
        const QString current = FWatermarkFileBE->text().trimmed();
        // The dialog is offered the folder of the present file: "C:/shop/mark.png" gives
        // "C:/shop".
        const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
        const QString file = UiServicesOf(this).Questions().PickOpenFile(
            this, QStringLiteral("Watermark"), folder, kWatermarkPictureFilter);
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        // Stored as an absolute path, so it does not depend on the working directory later.
        FWatermarkFileBE->setText(QFileInfo(file).absoluteFilePath());
        UpdatePreview();
    } catch (const std::exception& E) {
        LogPictureFrameError(
            E, QStringLiteral("TFrameWatermark.WatermarkFileBEPropertiesButtonClick"));
    }
}

// Hands over two factories that run later, when a page is wanted; no widget is made here.
void RegisterWatermarkPage()
{
    RegisterPreferencesPageClass(TPrefTabType::pttWatermark,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             auto* page = TFrameWatermark::CreateFrame(AArgs.Parent);
             // A page that could not be made is not bound, and null is passed on. Without settings
             // in the arguments, the page binds to the ones ManagerSettings() gives.
             if (page)
                 page->AddControlsToConfigList(
                     AArgs.Settings ? *AArgs.Settings : ManagerSettings());
             return page;
         },
            {}, {}});
    AddScreenshotPageStep(QStringLiteral("settings-page-watermark"),
        QStringLiteral("Image Watermark"), [](QWidget& APage) {
            // This page is not bound to a settings object, so the values set below stay in its own
            // controls.
            auto* page = TFrameWatermark::CreateFrame(&APage);
            if (!page)
                return;
            // A watermark of our own, drawn for the picture: a white mark
            // on a dark plate, as shops use.
            static QTemporaryDir folder;
            // The folder is static because the page keeps only the path and reads the file again
            // at later redraws; a local one would delete it on return. Later runs reuse the folder
            // and the file name.
            const QString file = folder.filePath(QStringLiteral("watermark.png"));
            QImage mark(240, 72, QImage::Format_ARGB32);
            // A new QImage holds undefined pixels, so it is cleared first; the corners outside the
            // rounded plate stay transparent.
            mark.fill(Qt::transparent);
            {
                // The inner block ends the painter before the picture is saved.
                QPainter painter(&mark);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setBrush(QColor(20, 40, 70, 200));
                painter.setPen(Qt::NoPen);
                painter.drawRoundedRect(mark.rect(), 14, 14);
                QFont font = painter.font();
                font.setPixelSize(34);
                font.setBold(true);
                painter.setFont(font);
                painter.setPen(Qt::white);
                painter.drawText(mark.rect(), Qt::AlignCenter, QStringLiteral("My Shop"));
            }
            mark.save(file, "PNG");
            // The check box comes last: while it is off the two calls before it redraw only the
            // plain sample, and switching it on draws the mark once with file and opacity in
            // place.
            page->SetItems(QStringLiteral("WatermarkFile"), file);
            page->SetIntegerItems(QStringLiteral("WatermarkTransparency"), 80);
            page->SetBooleanItems(QStringLiteral("AddImageWatermark"), true);
        });
}

}  // namespace tb
