#pragma once
// Edit properties: what a grid column (or a tree-list column, or a
// vertical-grid row) shows and edits in its cells, and how. One object per
// column; TTbGridDelegate asks the column's object to paint the text, to
// make the in-place editor and to move values between cell and editor. A
// column is given a properties *class* (a factory, null for plain text), as
// the entity displayers name the class of each column.
// Thread: main thread.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <memory>

class QWidget;

namespace tb {

class TTbEditProperties {
public:
    struct TButton {
        QString caption;
        std::function<void(QWidget* editor)> onClick;
    };

    virtual ~TTbEditProperties() = default;

    // The cell text of a value (a Null value is blank).
    virtual QString displayText(const QVariant& value) const;
    virtual Qt::Alignment alignment() const { return Qt::AlignLeft | Qt::AlignVCenter; }
    // The in-place editor, and the values between it and the cell.
    virtual QWidget* createEditor(QWidget* parent) const;
    virtual void setEditorValue(QWidget* editor, const QVariant& value) const;
    virtual QVariant editorValue(QWidget* editor) const;
    // Text of several lines: a vertical-grid row given more than one line's
    // height shows it wrapped from its top.
    virtual bool multiLine() const { return false; }
    // A check box cell: the cell is toggled, not edited in an editor.
    virtual bool isCheckBox() const { return false; }
    virtual Qt::CheckState checkState(const QVariant&) const { return Qt::Unchecked; }
    virtual QVariant checkedValue(Qt::CheckState) const { return {}; }

    // Edit buttons of a button edit; a read-only column has none.
    QList<TButton>& buttons() { return buttons_; }
    const QList<TButton>& buttons() const { return buttons_; }
    void removeButtons() { buttons_.clear(); }

    // Called after a value typed into a cell of this column was written.
    void setOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }
    void changed() const
    {
        if (onChange_)
            onChange_();
    }

private:
    QList<TButton> buttons_;
    std::function<void()> onChange_;
};

// The class of a column's edit properties: a factory; null means plain text.
using TEditPropertiesClass = std::unique_ptr<TTbEditProperties> (*)();

template <class T> TEditPropertiesClass EditPropertiesClass()
{
    return []() -> std::unique_ptr<TTbEditProperties> { return std::make_unique<T>(); };
}

// A text edit with buttons beside it.
class TTbButtonEditProperties : public TTbEditProperties {
public:
    QWidget* createEditor(QWidget* parent) const override;
};

// A record id: shown right-aligned, never edited.
class TTbIdEditProperties : public TTbEditProperties {
public:
    Qt::Alignment alignment() const override { return Qt::AlignRight | Qt::AlignVCenter; }
    QWidget* createEditor(QWidget*) const override { return nullptr; }
};

// A check box that stores 1 when checked and 0 when not; Null shows grayed.
class TTbCheckBoxPropertiesNumeric : public TTbEditProperties {
public:
    QString displayText(const QVariant&) const override { return {}; }
    Qt::Alignment alignment() const override { return Qt::AlignCenter; }
    QWidget* createEditor(QWidget*) const override { return nullptr; }
    bool isCheckBox() const override { return true; }
    Qt::CheckState checkState(const QVariant& value) const override;
    QVariant checkedValue(Qt::CheckState state) const override;
};

// A whole-number spin edit (TTbSpinEditInteger) within its bounds (0: no bound).
class TTbSpinEditIntegerProperties : public TTbEditProperties {
public:
    QWidget* createEditor(QWidget* parent) const override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(QWidget* editor) const override;
    double MinValue() const { return minValue_; }
    double MaxValue() const { return maxValue_; }
    void SetMinValue(double value) { minValue_ = value; }
    void SetMaxValue(double value) { maxValue_ = value; }

private:
    double minValue_ = 0;
    double maxValue_ = 0;
};

// A right-aligned integer spin edit for 0 and above: its minimum is -0.1,
// not 0 (a bound of 0 would mean none), so the smallest whole value is 0.
class TTbSpinEditIntegerPositiveOnlyProperties : public TTbSpinEditIntegerProperties {
public:
    TTbSpinEditIntegerPositiveOnlyProperties() { SetMinValue(-0.1); }
    Qt::Alignment alignment() const override { return Qt::AlignRight | Qt::AlignVCenter; }
    QWidget* createEditor(QWidget* parent) const override;
};

// A right-aligned price, shown with two decimals ("0.00").
class TTbPriceEditProperties : public TTbEditProperties {
public:
    QString displayText(const QVariant& value) const override;
    Qt::Alignment alignment() const override { return Qt::AlignRight | Qt::AlignVCenter; }
    QWidget* createEditor(QWidget* parent) const override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(QWidget* editor) const override;
};

// The property of an editor that needs its own height (a group of
// buttons): the delegate gives it that height down from the cell's top
// when the cell is lower, so that no button is cut off.
inline constexpr char kEditorKeepsHeight[] = "tbEditorKeepsHeight";

// The delegate of grids, tree lists and vertical grids: each cell is
// painted and edited by the edit properties its view names for it.
//
// A cell of one line of text is painted with one text layout: the style's
// own item painting lays the same text out three times (its size, its
// eliding, its drawing), most of a grid's paint. A plain left-to-right text
// (see TPlainTextGlyphs) is drawn from its glyphs without any layout. The
// background, the selection and the pixels of the text are the style's; a
// cell with anything more (a check box, a picture, the focus, wrapped or
// several lines, an open editor, a style sheet rule for items) is painted
// by the style itself.
class TTbGridDelegate : public QStyledItemDelegate {
public:
    using TPropertiesOf = std::function<const TTbEditProperties*(const QModelIndex&)>;
    TTbGridDelegate(TPropertiesOf propertiesOf, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    // Every cell through the style's own item painting (the reference the
    // one-layout painting is compared with).
    void SetStylePaintsAll(bool AOn) { stylePaintsAll_ = AOn; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    // Writes the value of an open editor of this delegate into its model
    // when the user changed it since the editor was filled (or last
    // written); the editor stays open. False when nothing was written.
    bool commitIfChanged(QWidget* editor);

private:
    QVariant valueOf(QWidget* editor, const QModelIndex& index) const;
    // Paints the cell's one line of text with one layout; false (nothing
    // painted) when the cell needs the style's own painting.
    bool paintPlainText(QPainter* painter, const QStyleOptionViewItem& option) const;

    TPropertiesOf propertiesOf_;
    bool stylePaintsAll_ = false;
};

}  // namespace tb
