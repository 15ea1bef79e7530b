#pragma once
// Popup edits: an edit whose text is a display text computed from the
// stored value ("[2 Selected] Red,Blue" for 3,7) and whose drop-down panel
// is supplied by a helper object. The helper and the edit talk through
// ITbPopupEditPropertiesController; TTbPopupEditPropertiesController sits
// between them, caches the display texts and remembers the popup's size.
// When the popup closes with a value whose text differs from the edit's,
// the edit takes it and posts it when the user leaves the edit.
// Thread: main thread.

#include "platform/grid/EditProperties.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace tb {

class TTbPopupEdit;
class TTbPopupEditProperties;

class ITbPopupEditPropertiesController {
public:
    virtual ~ITbPopupEditPropertiesController() = default;
    // The value the popup now represents.
    virtual void GetValue(QVariant& AValue) = 0;
    // Shows a stored value in the popup.
    virtual void SetValue(const QVariant& AValue) = 0;
    // The text shown in the edit for a value.
    virtual void GetDisplayText(const QVariant& AValue, QString& AText) = 0;
    // Attaches the popup to the edit properties.
    virtual void Initialize(TTbPopupEditProperties* AEditProperties) = 0;
    // The procedure that closes the popup (null: none).
    virtual void SetClosePopupCallBack(std::function<void()> ACallBack) = 0;
    // The panel the popup shows.
    virtual QWidget* PopupControl() = 0;
};

// The edit properties of popup edits (a grid column, an editor row). They
// hold their controller by shared reference.
class TTbPopupEditProperties : public TTbEditProperties {
public:
    using TOnTbPopupPopupWindowShowing = std::function<void(TTbPopupEdit* ATbPopupEdit)>;

    TTbPopupEditProperties();
    ~TTbPopupEditProperties() override;

    std::shared_ptr<ITbPopupEditPropertiesController> PropertiesController() const
    {
        return FPropertiesController;
    }
    // Makes the controller this one's and lets it attach itself.
    void SetPropertiesController(std::shared_ptr<ITbPopupEditPropertiesController> AController);
    // The controller without asking it to attach itself (it is attaching).
    void SetControllerOnly(std::shared_ptr<ITbPopupEditPropertiesController> AController)
    {
        FPropertiesController = std::move(AController);
    }
    void SetOnPopupWindowShowing(TOnTbPopupPopupWindowShowing A)
    {
        FOnPopupWindowShowing = std::move(A);
    }
    void SetOnPopupWindowClosing(TOnTbPopupPopupWindowShowing A)
    {
        FOnPopupWindowClosing = std::move(A);
    }
    void PopupWindowShowing(TTbPopupEdit* AEdit) const;
    void PopupWindowClosing(TTbPopupEdit* AEdit) const;
    // The popup's minimum width (0: none).
    int PopupMinWidth() const { return FPopupMinWidth; }
    void SetPopupMinWidth(int A) { FPopupMinWidth = A; }
    // Copies the controller and both popup events.
    void Assign(const TTbPopupEditProperties& ASource);

    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;

protected:
    // The controller a properties object gets at creation (none in the base).
    virtual std::shared_ptr<ITbPopupEditPropertiesController> GetDefaultPropertiesController()
    {
        return {};
    }
    // Runs GetDefaultPropertiesController; subclasses call it from their constructor.
    void InitDefaultController();

private:
    std::shared_ptr<ITbPopupEditPropertiesController> FPropertiesController;
    TOnTbPopupPopupWindowShowing FOnPopupWindowShowing;
    TOnTbPopupPopupWindowShowing FOnPopupWindowClosing;
    int FPopupMinWidth = 0;
};

// The popup window of a popup edit: a frame that shows the helper's panel.
class TTbPopupWindow : public QFrame {
public:
    explicit TTbPopupWindow(QWidget* AParent);
    std::function<void()> OnHidden;

protected:
    void hideEvent(QHideEvent* AEvent) override;
};

class TTbPopupEdit : public QWidget {
    Q_OBJECT
public:
    // AProperties must outlive the edit (the column or row owns them).
    TTbPopupEdit(QWidget* AParent, const TTbPopupEditProperties* AProperties);
    ~TTbPopupEdit() override;

    const TTbPopupEditProperties* Properties() const { return FProperties; }
    const QString& TextToDisplay() const { return FTextToDisplay; }
    void SetTextToDisplay(const QString& A);
    // The real value behind the shown text.
    QVariant EditValue() const { return FActualValue; }
    void SetEditValue(const QVariant& AValue);
    bool NeedPost() const { return FNeedPost; }
    bool Modified() const { return FModified; }
    QLineEdit* InnerEdit() const { return FInnerEdit; }
    TTbPopupWindow* PopupWindow() const { return FPopupWindow; }
    bool PopupVisible() const;

    // Opens the popup (a click anywhere on the edit does it too).
    void DropDown();
    // Closes the popup and takes its value.
    void ClosePopup();
    // Leaving the edit: a taken value is posted.
    void DoExit();
    // Called with the value when the edit posts it.
    void SetOnPost(std::function<void(const QVariant&)> A) { FOnPost = std::move(A); }

signals:
    void posted(const QVariant& value);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    void PopupClosed();

    const TTbPopupEditProperties* FProperties;
    QString FTextToDisplay;
    QVariant FActualValue;
    bool FNeedPost = false;
    bool FModified = false;
    bool FClosing = false;
    QLineEdit* FInnerEdit = nullptr;
    QToolButton* FButton = nullptr;
    TTbPopupWindow* FPopupWindow = nullptr;
    QPointer<QWidget> FPanel;
    std::function<void(const QVariant&)> FOnPost;
};

// Between the helper and the edits: the display-text cache and the popup size.
class TTbPopupEditPropertiesController : public ITbPopupEditPropertiesController {
public:
    // AInternal: the helper that answers the values (not owned).
    explicit TTbPopupEditPropertiesController(ITbPopupEditPropertiesController* AInternal);

    ITbPopupEditPropertiesController* InternalPropertiesController() const
    {
        return FInternalPropertiesController;
    }
    void GetValue(QVariant& AValue) override;
    void SetValue(const QVariant& AValue) override;
    void GetDisplayText(const QVariant& AValue, QString& AText) override;
    void Initialize(TTbPopupEditProperties* AEditProperties) override;
    void SetClosePopupCallBack(std::function<void()> ACallBack) override;
    QWidget* PopupControl() override;

    // The properties use this controller, and their popup events keep its size.
    void AssignProperties(TTbPopupEditProperties* AProperties,
        const std::shared_ptr<TTbPopupEditPropertiesController>& ASelf);
    virtual void OnTbPopupPopupWindowShowing(TTbPopupEdit* ATbPopupEdit);
    virtual void OnTbPopupPopupWindowClosing(TTbPopupEdit* ATbPopupEdit);
    // "height,width"; a text of fewer than two parts changes nothing.
    QString Settings() const;
    void SetSettings(const QString& AValue);
    int PopupWindowHeight() const { return FPopupWindowHeight; }
    int PopupWindowWidth() const { return FPopupWindowWidth; }
    void CloseTbPopup();
    // Drops the cached display texts (after the helper's source was read again).
    void Reinit() { FDisplayTextMap.clear(); }
    int DisplayTextsComputed() const { return FComputed; }

private:
    int FPopupWindowHeight = -1;
    int FPopupWindowWidth = -1;
    ITbPopupEditPropertiesController* FInternalPropertiesController;
    QHash<QString, QString> FDisplayTextMap;
    std::function<void()> FClosePopupCallBack;
    int FComputed = 0;
};

// A panel owned by AOwner (by AParent when null), placed in AParent.
QWidget* CreateAlignedPanel(QWidget* AParent, Qt::Alignment AAlign, QObject* AOwner);
// A button with a caption and a click handler; AGlyph names its picture.
QPushButton* CreateGlyphButton(QWidget* AParent, Qt::Alignment AAlign, QObject* AOwner,
    const QString& AGlyph, std::function<void()> AOnClick, const QString& ACaption);

}  // namespace tb
