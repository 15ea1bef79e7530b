#pragma once
// The filter row of a grid: one text box above each column, kept in line
// with the header's sections, in which the user types what the column's
// values must contain. The grid only collects the texts; its owner turns
// them into a filter of its rows (a read model writes them as escaped
// literals of a LIKE condition), so a text never reaches SQL as SQL.
// Thread: main thread.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class QLineEdit;

namespace tb {

class TTbGridDBTableView;

class TTbGridFilterRow : public QWidget {
    Q_OBJECT
public:
    explicit TTbGridFilterRow(TTbGridDBTableView* view, QWidget* parent = nullptr);

    // The non-empty texts by field name, in column order.
    QList<QPair<QString, QString>> Texts() const;
    void SetText(const QString& AFieldName, const QString& AText);
    void Clear();
    // Builds the boxes again after columns came or went, each text kept with
    // its field. While the row is hidden (as until the user switches it on)
    // only the texts are kept, and the boxes are made when it shows: a
    // window adds its columns one by one.
    void Rebuild();
    // The wait after the last key before the change is reported.
    void SetDelay(int AMilliseconds) { timer_.setInterval(AMilliseconds); }

signals:
    void filterChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build(QHash<QString, QString> texts);
    void layoutBoxes();
    QLineEdit* boxOf(const QString& field) const;

    TTbGridDBTableView* view_;
    QList<QLineEdit*> boxes_;  // by model column
    QStringList fields_;  // the field of each box, as it was built
    bool deferred_ = false;  // hidden: no boxes, the texts in pending_
    QHash<QString, QString> pending_;  // field name -> text
    QTimer timer_;
};

}  // namespace tb
