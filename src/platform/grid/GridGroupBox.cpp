/*
 * Shows one button per grouped field, or a hint while there is none. fields_ and captions_ run in
 * parallel, so each change touches both at the same index, then calls rebuild() and emits
 * groupingChanged(). Adding a present field or removing an absent one does neither.
 */
#include "platform/grid/GridGroupBox.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace tb {

TTbGridGroupBox::TTbGridGroupBox(QWidget* parent) : QFrame(parent), layout_(new QHBoxLayout(this))
{
    setFrameShape(QFrame::StyledPanel);
    layout_->setContentsMargins(4, 2, 4, 2);
    hint_ = new QLabel(QStringLiteral("Drag a column header here to group by that column"), this);
    hint_->setEnabled(false);
    rebuild();
}

void TTbGridGroupBox::AddGroup(const QString& AFieldName, const QString& ACaption)
{
    if (fields_.contains(AFieldName))
        return;
    fields_.append(AFieldName);
    captions_.append(ACaption);
    rebuild();
    emit groupingChanged();
}

void TTbGridGroupBox::RemoveGroup(const QString& AFieldName)
{
    const qsizetype at = fields_.indexOf(AFieldName);
    if (at < 0)
        return;
    fields_.removeAt(at);
    captions_.removeAt(at);
    rebuild();
    emit groupingChanged();
}

void TTbGridGroupBox::Clear()
{
    if (fields_.isEmpty())
        return;
    fields_.clear();
    captions_.clear();
    rebuild();
    emit groupingChanged();
}

void TTbGridGroupBox::rebuild()
{
    while (QLayoutItem* item = layout_->takeAt(0)) {
        // A click on a chip leads here through RemoveGroup(), so that chip is still emitting its
        // signal; deleteLater() lets the click finish first. The hint is kept and added again.
        if (item->widget() && item->widget() != hint_)
            item->widget()->deleteLater();
        delete item;
    }
    hint_->setVisible(fields_.isEmpty());
    layout_->addWidget(hint_);
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        auto* chip = new QToolButton(this);
        chip->setText(captions_.at(i) + QStringLiteral("  \u00d7"));
        chip->setToolTip(QStringLiteral("Remove grouping"));
        // Captured by value: an index would go stale once another group is removed.
        const QString field = fields_.at(i);
        connect(chip, &QToolButton::clicked, this, [this, field] { RemoveGroup(field); });
        layout_->addWidget(chip);
    }
    layout_->addStretch(1);
}

}  // namespace tb
