/*
 * Turns descriptions of popup buttons into real push buttons. Changes to the list go through
 * changed(), which tells the owner whether any control is left. SetTbPopupProperties() reads the
 * list at the time of the call, so later changes to it show only after another call.
 */
#include "platform/grid/PopupButtons.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

namespace tb {

void TTbPopupControl::Assign(const TTbPopupControl& ASource)
{
    SetCaption(ASource.FCaption);
    FHint = ASource.FHint;
    FOnClick = ASource.FOnClick;
    FOnControlCreated = ASource.FOnControlCreated;
}

std::unique_ptr<TTbPopupControl> TTbPopupControl::Clone() const
{
    auto copy = std::make_unique<TTbPopupControl>();
    copy->Assign(*this);
    return copy;
}

void TTbPopupButton::Assign(const TTbPopupControl& ASource)
{
    TTbPopupControl::Assign(ASource);
    // A source that is not a TTbPopupButton has no glyph to give, so this button keeps its own.
    if (const auto* button = dynamic_cast<const TTbPopupButton*>(&ASource))
        FGlyph = button->FGlyph;
}

std::unique_ptr<TTbPopupControl> TTbPopupButton::Clone() const
{
    auto copy = std::make_unique<TTbPopupButton>();
    copy->Assign(*this);
    return copy;
}

TTbPopupProperties::TTbPopupProperties(std::function<void(bool)> AOnSizeable)
    : onSizeable_(std::move(AOnSizeable))
{
}

void TTbPopupProperties::changed()
{
    if (onSizeable_)
        onSizeable_(!FControls.empty());
}

// Takes ownership. The returned pointer survives further calls of Add, since the vector moves only
// the owning pointers, and ends with Delete, Clear or Assign.
TTbPopupControl* TTbPopupProperties::Add(std::unique_ptr<TTbPopupControl> AControl)
{
    FControls.push_back(std::move(AControl));
    changed();
    return FControls.back().get();
}

void TTbPopupProperties::Delete(int AIndex)
{
    FControls.erase(FControls.begin() + AIndex);
    changed();
}

void TTbPopupProperties::Clear()
{
    FControls.clear();
    changed();
}

void TTbPopupProperties::Assign(const TTbPopupProperties& ASource)
{
    // Without this check the clear below would destroy the controls that are about to be cloned.
    if (&ASource == this)
        return;
    FControls.clear();
    for (const auto& control : ASource.FControls)
        FControls.push_back(control->Clone());
    changed();
    // Set after changed(), so the source's value wins even if the callback calls SetSizeable. The
    // callback itself is not copied.
    FSizeable = ASource.FSizeable;
}

int PopupButtonWidth(int ACaptionWidth, bool AHasCaption, int AGlyphWidth, bool AHasGlyph)
{
    return 8 + (AHasCaption ? ACaptionWidth : 0) + (AHasGlyph ? AGlyphWidth : 0)
        + (AHasCaption && AHasGlyph ? 6 : 0);
}

// With a 16 pixel grip at left 0, the close button to its right and widths 50 and 60, the buttons
// start at 18 and 70, and AMinWidth is 132.
QList<QRect> LayoutPopupButtons(const QRect& AGrip, const QRect& AClose, bool ASizeable,
    const QList<int>& AWidths, int& AMinWidth)
{
    QList<QRect> places;
    const int gripWidth = ASizeable ? AGrip.width() : 0;
    const int top = AClose.top() - 2;
    const int height = AClose.height() + 5;
    const bool closeLeftOfGrip = AClose.left() < AGrip.left();
    int x = closeLeftOfGrip ? AClose.left() - 2
                            : (gripWidth > 0 ? AGrip.right() + 1 + 2 : AGrip.left());
    for (const int width : AWidths) {
        places.append(QRect(x, top, width, height));
        x += width + 2;
    }
    // A grip on the right is not yet counted in x, so its width is added here.
    AMinWidth = closeLeftOfGrip ? x + gripWidth : x;
    return places;
}

TTbPopupWindowButtons::TTbPopupWindowButtons(QWidget* AParent, QWidget* AEditor)
    : QWidget(AParent), editor_(AEditor)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addStretch(1);
    setVisible(false);
}

void TTbPopupWindowButtons::SetTbPopupProperties(const TTbPopupProperties* AProperties)
{
    qDeleteAll(FControls);
    FControls.clear();
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (int i = 0; AProperties && i < AProperties->Count(); ++i) {
        const auto* item = dynamic_cast<const TTbPopupButton*>(AProperties->Control(i));
        if (!item)
            continue;
        auto* button = new QPushButton(item->Caption(), this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(item->Hint());
        if (!item->Glyph().isNull())
            button->setIcon(item->Glyph());
        const int width = PopupButtonWidth(button->fontMetrics().horizontalAdvance(item->Caption()),
            !item->Caption().isEmpty(), item->Glyph().width(), !item->Glyph().isNull());
        button->setMinimumWidth(width);
        // The handler is copied into the connection, so the button does not depend on its
        // description afterwards.
        connect(button, &QPushButton::clicked, this, [this, click = item->OnClick()] {
            if (click)
                click(editor_);
        });
        // The stretch stays the last item, which packs the buttons to the left in list order.
        row->insertWidget(row->count() - 1, button);
        if (item->OnControlCreated())
            item->OnControlCreated()(button);
        FControls.append(button);
    }
    setVisible(!FControls.isEmpty());
}

}  // namespace tb
