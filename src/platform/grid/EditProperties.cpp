/*
 * Shows and edits the values of grid cells. The edit properties classes turn a value into text and
 * move it into and out of an editor widget; the delegate asks a callback for the properties of an
 * index and falls back to Qt's standard editing when it gets none. Painting tries a short path for
 * cells of text alone and leaves the cell to the style when that path declines. setEditorData()
 * notes the cell and the filled value on the editor itself, and commitIfChanged() relies on these
 * notes, so it writes nothing for an editor that was not filled.
 */
#include "platform/grid/EditProperties.h"

#include "platform/grid/PlainTextGlyphs.h"
#include "platform/grid/SpinEditInteger.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QPersistentModelIndex>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

#include <climits>

namespace tb {

namespace {

// Where an open editor keeps its cell and the value it was filled with.
constexpr char kFilledIndex[] = "tbFilledIndex";
constexpr char kFilledValue[] = "tbFilledValue";

// The editor is either the line edit itself or a box around one, as TTbButtonEditProperties makes
// it. Callers must expect null when there is neither.
QLineEdit* lineEditOf(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line;
    return editor ? editor->findChild<QLineEdit*>() : nullptr;
}

// A style sheet with rules for the items of a view (a colour or a padding
// of "::item") paints them its own way.
bool sheetStylesItems(const QWidget* widget)
{
    const auto styles = [](const QString& sheet) {
        return sheet.contains(QLatin1String("::item"), Qt::CaseInsensitive);
    };
    // Style sheets reach down to child widgets, so a rule set on an ancestor or on the application
    // counts as well.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (styles(w->styleSheet()))
            return true;
    }
    return qApp && styles(qApp->styleSheet());
}

}  // namespace

QString TTbEditProperties::displayText(const QVariant& value) const
{
    return value.isNull() ? QString() : value.toString();
}

QWidget* TTbEditProperties::createEditor(QWidget* parent) const
{
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    return line;
}

void TTbEditProperties::setEditorValue(QWidget* editor, const QVariant& value) const
{
    if (QLineEdit* line = lineEditOf(editor))
        line->setText(value.isNull() ? QString() : value.toString());
}

QVariant TTbEditProperties::editorValue(QWidget* editor) const
{
    QLineEdit* line = lineEditOf(editor);
    return line ? QVariant(line->text()) : QVariant();
}

QWidget* TTbButtonEditProperties::createEditor(QWidget* parent) const
{
    auto* box = new QWidget(parent);
    // Without a filled background the cell painted below could show through around the child
    // widgets.
    box->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QLineEdit(box);
    line->setFrame(false);
    layout->addWidget(line);
    box->setFocusProxy(line);
    for (const TButton& button : buttons()) {
        auto* tool = new QToolButton(box);
        tool->setText(button.caption);
        // The handler is copied into the connection, so changing or clearing buttons() while the
        // editor is open does not affect it. With the box as context, the connection ends when the
        // box is destroyed.
        QObject::connect(tool, &QToolButton::clicked, box, [box, handler = button.onClick] {
            if (handler)
                handler(box);
        });
        layout->addWidget(tool);
    }
    return box;
}

Qt::CheckState TTbCheckBoxPropertiesNumeric::checkState(const QVariant& value) const
{
    if (value.isNull())
        return Qt::PartiallyChecked;
    bool ok = false;
    const int number = value.toInt(&ok);
    // Numbers other than 0 count as checked, 2 and -1 included; text that is no number counts as
    // unchecked.
    return ok && number != 0 ? Qt::Checked : Qt::Unchecked;
}

QVariant TTbCheckBoxPropertiesNumeric::checkedValue(Qt::CheckState state) const
{
    // The grayed state is stored as 0 too, so a null value cannot be written back from here.
    return state == Qt::Checked ? 1 : 0;
}

QWidget* TTbSpinEditIntegerProperties::createEditor(QWidget* parent) const
{
    auto* spin = new TTbSpinEditInteger(parent);
    spin->SetMinValue(minValue_);
    spin->SetMaxValue(maxValue_);
    spin->setFrame(false);
    return spin;
}

void TTbSpinEditIntegerProperties::setEditorValue(QWidget* editor, const QVariant& value) const
{
    // A null or non-numeric value converts to 0, which the box then moves into its range.
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(value.toInt());
}

QVariant TTbSpinEditIntegerProperties::editorValue(QWidget* editor) const
{
    auto* spin = qobject_cast<QSpinBox*>(editor);
    return spin ? QVariant(spin->value()) : QVariant();
}

QWidget* TTbSpinEditIntegerPositiveOnlyProperties::createEditor(QWidget* parent) const
{
    QWidget* editor = TTbSpinEditIntegerProperties::createEditor(parent);
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setAlignment(Qt::AlignRight);
    return editor;
}

QString TTbPriceEditProperties::displayText(const QVariant& value) const
{
    if (value.isNull())
        return {};
    bool ok = false;
    const double number = value.toDouble(&ok);
    // 1234.5 becomes "1234.50", with a point and no grouping in any locale; a value that is no
    // number is shown as it stands.
    return ok ? QString::number(number, 'f', 2) : value.toString();
}

QWidget* TTbPriceEditProperties::createEditor(QWidget* parent) const
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setDecimals(2);
    // The range has to be set, because a QDoubleSpinBox starts with 0 to 99.99 and would cut
    // larger or negative prices to that.
    spin->setRange(-1e12, 1e12);
    spin->setAlignment(Qt::AlignRight);
    spin->setFrame(false);
    return spin;
}

void TTbPriceEditProperties::setEditorValue(QWidget* editor, const QVariant& value) const
{
    // The box rounds to its two decimals: 1.239 is held as 1.24, and editorValue() returns that.
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
        spin->setValue(value.toDouble());
}

QVariant TTbPriceEditProperties::editorValue(QWidget* editor) const
{
    auto* spin = qobject_cast<QDoubleSpinBox*>(editor);
    return spin ? QVariant(spin->value()) : QVariant();
}

TTbGridDelegate::TTbGridDelegate(TPropertiesOf propertiesOf, QObject* parent)
    : QStyledItemDelegate(parent), propertiesOf_(std::move(propertiesOf))
{
}

void TTbGridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Must come first, as paintPlainText() decides by the text and the features filled in here.
    initStyleOption(&opt, index);
    if (!stylePaintsAll_ && paintPlainText(painter, opt))
        return;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

bool TTbGridDelegate::paintPlainText(QPainter* painter, const QStyleOptionViewItem& opt) const
{
    // What the style's item painting does for a cell of text alone, in its
    // order: the panel (background and selection), then the text in the
    // text rectangle less the focus frame's margins, vertically placed by
    // its line height and elided when wider than that.
    constexpr auto kOther = QStyleOptionViewItem::HasCheckIndicator
        | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
    // Besides cells with other content, this leaves out views whose selection covers the text
    // alone, since the panel's size would then depend on the text that is removed below.
    if ((opt.features & kOther) || !(opt.features & QStyleOptionViewItem::HasDisplay)
        || !opt.showDecorationSelected
        || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)))
        return false;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The class test comes first and spares the walk up the parents when no style sheet is in
    // force.
    if (style->inherits("QStyleSheetStyle") && sheetStylesItems(widget))
        return false;
    // The panel and the text's rectangle are the style's; with the whole
    // cell shown as selected, they are found without laying the text out.
    QStyleOptionViewItem bare = opt;
    bare.text.clear();
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    if (opt.text.isEmpty()) {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &bare, painter, widget);
        return true;
    }
    // The added 1 follows the text margin of Qt's common style. With a focus margin of 2, a text
    // rectangle 100 wide shrinks by 3 on both sides to 94.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &bare, widget)
                               .adjusted(margin, 0, -margin, 0);

    // Leaves the painter saved, so the caller must restore it after drawing the text. It is called
    // once nothing can fail any more: a return of false after painting would make the style paint
    // the cell a second time on top.
    const auto paintPanelAndPen = [&] {
        painter->save();
        painter->setClipRect(opt.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &bare, painter, widget);
        QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        // Disabled takes precedence; an enabled cell in a window that is not active uses the
        // inactive colours.
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group,
            opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    };
    const Qt::Alignment alignment = QStyle::visualAlignment(opt.direction, opt.displayAlignment);

    // Most cells: the glyphs of a plain left-to-right text drawn as they
    // are, without a text layout.
    TPlainTextGlyphs glyphs;
    if (opt.direction == Qt::LeftToRight && !(alignment & Qt::AlignJustify)
        && (opt.textElideMode == Qt::ElideRight || opt.textElideMode == Qt::ElideNone)
        && glyphs.Shape(opt.font, opt.text)) {
        const bool wide = glyphs.NaturalWidth() > textRect.width();
        // A text too wide passes only if it may be cut at its right end and ElideRight() succeeds.
        // Too wide with eliding switched off, it goes on to the layout below, as does a text that
        // Shape() refuses.
        if (!wide || (opt.textElideMode == Qt::ElideRight && glyphs.ElideRight(textRect.width()))) {
            const QSize bounds(glyphs.Width(), qRound(glyphs.LineHeight()));
            const QRect placed = QStyle::alignedRect(
                Qt::LayoutDirectionAuto, opt.displayAlignment, bounds, textRect);
            paintPanelAndPen();
            // Only the top is taken from the placed rectangle; the horizontal position is left to
            // Draw(), which gets the whole text width and the alignment.
            glyphs.Draw(*painter, textRect.x(), placed.top(), textRect.width(), alignment);
            painter->restore();
            return true;
        }
    }

    QTextOption textOption;
    // Breaks lines only at explicit separators, so a long text stays one line that can be elided
    // instead of being wrapped.
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(alignment);
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    const auto layOut = [&layout, &textRect] {
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
        // A second line that can be created means the text has a line break. The invalid line
        // returned for it tells the caller to give up, and endLayout() has run by then in both
        // cases.
        const bool more = layout.createLine().isValid();
        layout.endLayout();
        return more ? QTextLine() : line;
    };
    QTextLine line = layOut();
    if (!line.isValid())
        return false;  // several lines
    // Placed by the bounds of the text as it is, before any eliding.
    const QSize bounds = layout.boundingRect().size().toSize();
    const QRect placed =
        QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, bounds, textRect);
    if (line.naturalTextWidth() > textRect.width() && opt.textElideMode != Qt::ElideNone) {
        // New text discards the lines laid out before, so the layout has to be made again. The
        // vertical place found above is kept.
        layout.setText(
            QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, textRect.width()));
        if (!layOut().isValid())
            return false;
    }

    paintPanelAndPen();
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
    painter->restore();
    return true;
}

QWidget* TTbGridDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TTbEditProperties* properties = propertiesOf_ ? propertiesOf_(index) : nullptr;
    if (!properties)
        return QStyledItemDelegate::createEditor(parent, option, index);
    // Returning null keeps the view from opening an editor.
    if (properties->isCheckBox())
        return nullptr;
    return properties->createEditor(parent);
}

void TTbGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const TTbEditProperties* properties = propertiesOf_ ? propertiesOf_(index) : nullptr;
    if (!properties)
        QStyledItemDelegate::setEditorData(editor, index);
    else
        properties->setEditorValue(editor, index.data(Qt::EditRole));
    // Read back rather than taken from the model: an editor shows some
    // values in its own form (a null price as 0.00).
    editor->setProperty(kFilledIndex, QVariant::fromValue(QPersistentModelIndex(index)));
    editor->setProperty(kFilledValue, valueOf(editor, index));
}

void TTbGridDelegate::setModelData(
    QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const TTbEditProperties* properties = propertiesOf_ ? propertiesOf_(index) : nullptr;
    if (!properties)
        return QStyledItemDelegate::setModelData(editor, model, index);
    model->setData(index, properties->editorValue(editor), Qt::EditRole);
}

void TTbGridDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (!editor || !editor->property(kEditorKeepsHeight).toBool())
        return;
    const int height = editor->sizeHint().height();
    // The base class has just given the editor the cell's rectangle. A hint of 30 in a cell 20
    // high makes it 30, while in a cell 40 high it keeps 40.
    if (height > editor->height())
        editor->resize(editor->width(), height);
}

bool TTbGridDelegate::commitIfChanged(QWidget* editor)
{
    // Covers a null editor as well as a widget that setEditorData() has not filled: both give an
    // invalid variant.
    const QVariant filledIndex = editor ? editor->property(kFilledIndex) : QVariant();
    if (!filledIndex.isValid())
        return false;
    // The persistent index follows its cell when rows are inserted or moved, and becomes invalid
    // when the row is removed, in which case nothing is written.
    const QPersistentModelIndex index = filledIndex.value<QPersistentModelIndex>();
    if (!index.isValid())
        return false;
    const QVariant value = valueOf(editor, index);
    // Both sides were read from the editor in the same way. A null price filled in as 0.00 and
    // left alone compares equal, so the null in the model is not replaced by 0.
    if (value == editor->property(kFilledValue))
        return false;
    // The view ignores a widget that is no editor of its.
    emit commitData(editor);
    // The written value becomes the new basis, so a second call without further typing writes
    // nothing.
    editor->setProperty(kFilledValue, value);
    return true;
}

QVariant TTbGridDelegate::valueOf(QWidget* editor, const QModelIndex& index) const
{
    if (const TTbEditProperties* properties = propertiesOf_ ? propertiesOf_(index) : nullptr)
        return properties->editorValue(editor);
    // Without edit properties the editor is Qt's standard one, whose value is its user property,
    // for instance the text of a QLineEdit.
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user.read(editor) : QVariant();
}

}  // namespace tb
