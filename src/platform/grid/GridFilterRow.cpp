/*
 * Keeps one line edit per model column and reports edits through filterChanged(), after a pause in
 * typing or at once on Enter. Rebuild() carries the texts over by field name when columns change.
 * While the row is hidden the texts live in pending_ and no boxes exist; showEvent() then builds
 * them. Texts(), SetText() and Clear() work in both states, and layoutBoxes() follows the header's
 * geometry and the horizontal scroll bar.
 */
#include "platform/grid/GridFilterRow.h"

#include "platform/grid/GridView.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

namespace tb {

TTbGridFilterRow::TTbGridFilterRow(TTbGridDBTableView* view, QWidget* parent)
    : QWidget(parent), view_(view)
{
    timer_.setSingleShot(true);
    // Each key restarts this single-shot timer, so a quickly typed word is reported once, 400 ms
    // after its last key unless SetDelay() changed the wait.
    timer_.setInterval(400);
    connect(&timer_, &QTimer::timeout, this, &TTbGridFilterRow::filterChanged);
    QHeaderView* header = view_->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &TTbGridFilterRow::layoutBoxes);
    connect(header, &QHeaderView::sectionMoved, this, &TTbGridFilterRow::layoutBoxes);
    connect(header, &QHeaderView::geometriesChanged, this, &TTbGridFilterRow::layoutBoxes);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
        &TTbGridFilterRow::layoutBoxes);
    connect(&view_->gridModel(), &QAbstractItemModel::columnsInserted, this,
        &TTbGridFilterRow::Rebuild);
    connect(
        &view_->gridModel(), &QAbstractItemModel::columnsRemoved, this, &TTbGridFilterRow::Rebuild);
    setFixedHeight(QLineEdit().sizeHint().height());
    Rebuild();
}

void TTbGridFilterRow::Rebuild()
{
    // The texts are copied out before any box is deleted, because Texts() reads them from the
    // boxes or from pending_.
    QHash<QString, QString> kept;
    for (const auto& entry : Texts())
        kept.insert(entry.first, entry.second);
    if (isHidden()) {
        qDeleteAll(boxes_);
        boxes_.clear();
        fields_.clear();
        pending_ = kept;
        deferred_ = true;
        return;
    }
    build(kept);
}

// Takes the texts by value: showEvent() passes pending_ itself, which is cleared below before the
// texts are used.
void TTbGridFilterRow::build(QHash<QString, QString> texts)
{
    deferred_ = false;
    pending_.clear();
    qDeleteAll(boxes_);
    boxes_.clear();
    fields_.clear();
    const TTbGridModel& model = view_->gridModel();
    for (int i = 0; i < model.columnCount(); ++i) {
        const QString field = model.column(i)->fieldName();
        auto* box = new QLineEdit(this);
        box->setPlaceholderText(QStringLiteral("\u2315"));
        box->setClearButtonEnabled(true);
        // setText() does not emit textEdited, so putting a kept text back does not start the
        // timer.
        box->setText(texts.value(field));
        connect(box, &QLineEdit::textEdited, this, [this] { timer_.start(); });
        connect(box, &QLineEdit::returnPressed, this, [this] {
            // Stops the wait, so the same edit is not reported a second time when the timer would
            // fire.
            timer_.stop();
            emit filterChanged();
        });
        boxes_.append(box);
        fields_.append(field);
    }
    layoutBoxes();
}

void TTbGridFilterRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (deferred_)
        build(pending_);
}

void TTbGridFilterRow::layoutBoxes()
{
    const QHeaderView* header = view_->horizontalHeader();
    const int offset = view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0;
    for (int i = 0; i < boxes_.size(); ++i) {
        QLineEdit* box = boxes_.at(i);
        if (header->isSectionHidden(i)) {
            box->hide();
            continue;
        }
        // Section positions are relative to the viewport, so the row header and the frame are
        // added: with a 40 pixel row header, a 1 pixel frame and a section at 100, the box starts
        // at 141.
        box->setGeometry(offset + header->sectionViewportPosition(i) + view_->frameWidth(), 0,
            header->sectionSize(i), height());
        box->show();
    }
}

void TTbGridFilterRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBoxes();
}

QLineEdit* TTbGridFilterRow::boxOf(const QString& field) const
{
    const int column = view_->gridModel().columnOfField(field);
    // The upper bound covers a model column that has no box, as when the boxes are not built.
    return column >= 0 && column < boxes_.size() ? boxes_.at(column) : nullptr;
}

QList<QPair<QString, QString>> TTbGridFilterRow::Texts() const
{
    QList<QPair<QString, QString>> texts;
    // Walks the model's columns rather than the hash, which has no order of its own, to give the
    // texts in column order.
    if (deferred_) {
        const TTbGridModel& model = view_->gridModel();
        for (int i = 0; i < model.columnCount(); ++i) {
            const QString field = model.column(i)->fieldName();
            const QString text = pending_.value(field);
            if (!text.trimmed().isEmpty())
                texts.append({field, text});
        }
        return texts;
    }
    // By the field each box was made for: during a rebuild the model's
    // columns have moved on already.
    for (int i = 0; i < boxes_.size(); ++i) {
        const QString text = boxes_.at(i)->text();
        if (!text.trimmed().isEmpty())
            texts.append({fields_.at(i), text});
    }
    return texts;
}

void TTbGridFilterRow::SetText(const QString& AFieldName, const QString& AText)
{
    if (deferred_) {
        const int column = view_->gridModel().columnOfField(AFieldName);
        if (column < 0)
            return;
        // Stored under the column's own field name, the key by which Texts() and build() look it
        // up.
        pending_.insert(view_->gridModel().column(column)->fieldName(), AText);
    } else if (QLineEdit* box = boxOf(AFieldName)) {
        box->setText(AText);
    } else {
        return;
    }
    // The signal below already covers an edit still waiting for its delay.
    timer_.stop();
    emit filterChanged();
}

void TTbGridFilterRow::Clear()
{
    bool any = false;
    for (const QString& text : std::as_const(pending_))
        any = any || !text.isEmpty();
    pending_.clear();
    for (QLineEdit* box : std::as_const(boxes_)) {
        any = any || !box->text().isEmpty();
        box->clear();
    }
    if (any)
        emit filterChanged();
}

}  // namespace tb
