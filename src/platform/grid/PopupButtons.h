#pragma once
// Popup buttons: push buttons in the bottom bar of a combo box's drop-down
// ("Refresh" of a lookup, "Check All" / "Uncheck All" of a check combo).
// They are described by plain objects (TTbPopupControl, TTbPopupButton)
// collected in TTbPopupProperties; when the drop-down is made, a
// TTbPopupWindowButtons strip turns them into real buttons. A drop-down is
// sizeable exactly while it has popup controls (the bar that carries them).
// Thread: main thread.

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;

namespace tb {

class TTbPopupControl {
public:
    using TClick = std::function<void(QWidget* ASender)>;
    virtual ~TTbPopupControl() = default;

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& A) { FCaption = A.trimmed(); }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& A) { FHint = A; }
    const TClick& OnClick() const { return FOnClick; }
    void SetOnClick(TClick A) { FOnClick = std::move(A); }
    const std::function<void(QWidget*)>& OnControlCreated() const { return FOnControlCreated; }
    void SetOnControlCreated(std::function<void(QWidget*)> A) { FOnControlCreated = std::move(A); }

    virtual void Assign(const TTbPopupControl& ASource);
    // A new object of this one's own class with its values.
    virtual std::unique_ptr<TTbPopupControl> Clone() const;

private:
    QString FCaption;
    QString FHint;
    TClick FOnClick;
    std::function<void(QWidget*)> FOnControlCreated;
};

class TTbPopupButton : public TTbPopupControl {
public:
    const QPixmap& Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap& A) { FGlyph = A; }
    void Assign(const TTbPopupControl& ASource) override;
    std::unique_ptr<TTbPopupControl> Clone() const override;

private:
    QPixmap FGlyph;
};

class TTbPopupProperties {
public:
    // AOnSizeable hears whether the drop-down must be sizeable (it has controls).
    explicit TTbPopupProperties(std::function<void(bool)> AOnSizeable = {});

    bool Sizeable() const { return FSizeable; }
    void SetSizeable(bool A) { FSizeable = A; }
    int Count() const { return static_cast<int>(FControls.size()); }
    TTbPopupControl* Control(int AIndex) const
    {
        return FControls.at(static_cast<size_t>(AIndex)).get();
    }
    TTbPopupControl* Add(std::unique_ptr<TTbPopupControl> AControl);
    void Delete(int AIndex);
    void Clear();
    // The source's controls copied (each of its own class), then Sizeable.
    void Assign(const TTbPopupProperties& ASource);

private:
    void changed();

    bool FSizeable = true;
    std::vector<std::unique_ptr<TTbPopupControl>> FControls;
    std::function<void(bool)> onSizeable_;
};

// The width of a popup button: 8, plus the caption's width when there is a
// caption, plus the glyph's when there is a glyph, plus 6 when it has both.
int PopupButtonWidth(int ACaptionWidth, bool AHasCaption, int AGlyphWidth, bool AHasGlyph);

// The buttons' places in the drop-down's bottom bar, from the grip and the
// close-button rectangles the drop-down computed; the minimum width of the
// drop-down comes back in AMinWidth.
QList<QRect> LayoutPopupButtons(const QRect& AGrip, const QRect& AClose, bool ASizeable,
    const QList<int>& AWidths, int& AMinWidth);

// The real buttons of a drop-down, laid in a row; a click calls the
// control's OnClick with the drop-down's editor as sender.
class TTbPopupWindowButtons : public QWidget {
public:
    TTbPopupWindowButtons(QWidget* AParent, QWidget* AEditor);
    void SetTbPopupProperties(const TTbPopupProperties* AProperties);
    const QList<QPushButton*>& Buttons() const { return FControls; }

private:
    QWidget* editor_;
    QList<QPushButton*> FControls;
};

}  // namespace tb
