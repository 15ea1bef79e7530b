#pragma once
// The group box of a grid: the strip above the rows that names the columns
// the list is grouped by. Grouping a lazily loaded list means ordering it by
// the grouped column, so the rows of one group come together: the grid sorts
// by the first grouped column as a header click would (on the server when
// its owner sorts there).
// Thread: main thread.

#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

class QHBoxLayout;
class QLabel;

namespace tb {

class TTbGridGroupBox : public QFrame {
    Q_OBJECT
public:
    explicit TTbGridGroupBox(QWidget* parent = nullptr);

    const QStringList& GroupedFields() const { return fields_; }
    void AddGroup(const QString& AFieldName, const QString& ACaption);
    void RemoveGroup(const QString& AFieldName);
    void Clear();

signals:
    void groupingChanged();

private:
    void rebuild();

    QStringList fields_;
    QStringList captions_;
    QHBoxLayout* layout_;
    QLabel* hint_;
};

}  // namespace tb
