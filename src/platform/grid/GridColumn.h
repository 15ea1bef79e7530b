#pragma once
// One column of a grid view (or of a tree list): the field it is bound to
// by name, its caption and edit properties, and the state the user gives
// it (visibility, width, sort order). The view shows and stores it; the
// item model reads its field and properties.
// Thread: main thread.

#include "platform/grid/EditProperties.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QIcon>

#include <algorithm>
#include <memory>

namespace tb {

enum class TGridSortOrder { None, Ascending, Descending };

class TTbGridColumn : public QObject {
public:
    explicit TTbGridColumn(const QString& fieldName, QObject* parent = nullptr)
        : QObject(parent), fieldName_(fieldName)
    {
    }

    const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& name) { fieldName_ = name; }
    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    // An edit in a cell is written at once (every cell edit is, in this grid;
    // the flag tells the entity layer which columns the user may change).
    bool immediatePost() const { return immediatePost_; }
    void setImmediatePost(bool on) { immediatePost_ = on; }
    bool visible() const { return visible_; }
    bool visibleForCustomization() const { return visibleForCustomization_; }
    void setVisibleForCustomization(bool on) { visibleForCustomization_ = on; }
    int width() const { return width_; }
    // The widest a best fit makes the column (0: as wide as its texts).
    int bestFitMaxWidth() const { return bestFitMaxWidth_; }
    void setBestFitMaxWidth(int width) { bestFitMaxWidth_ = width; }
    // The least width the view gives the column (0: none); set through the
    // view to widen a shown column at once.
    int minWidth() const { return minWidth_; }
    void setMinWidth(int width) { minWidth_ = std::max(0, width); }
    TGridSortOrder sortOrder() const { return sortOrder_; }
    void setSortOrder(TGridSortOrder order) { sortOrder_ = order; }
    // Flags of the layout helpers (1: layout not restored, 16: no edit glyphs on a
    // view; 2: header picture left alone on a column).
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // The header shows the edit pencil.
    bool editGlyph() const { return editGlyph_; }
    void setEditGlyph(bool on) { editGlyph_ = on; }
    // The picture the header shows beside the caption (the pencil).
    const QIcon& headerGlyph() const { return headerGlyph_; }
    void setHeaderGlyph(const QIcon& glyph) { headerGlyph_ = glyph; }

    TTbEditProperties* properties() const { return properties_.get(); }
    void setProperties(std::unique_ptr<TTbEditProperties> properties)
    {
        properties_ = std::move(properties);
    }

    // Set through the view, which shows the change.
    void setVisibleState(bool on) { visible_ = on; }
    void setWidthState(int width) { width_ = width; }

private:
    QString fieldName_;
    QString caption_;
    bool readOnly_ = false;
    bool immediatePost_ = false;
    bool visible_ = true;
    bool visibleForCustomization_ = true;
    bool editGlyph_ = false;
    QIcon headerGlyph_;
    int width_ = 100;
    int bestFitMaxWidth_ = 0;
    int minWidth_ = 0;
    int tag_ = 0;
    TGridSortOrder sortOrder_ = TGridSortOrder::None;
    std::unique_ptr<TTbEditProperties> properties_;
};

}  // namespace tb
