#pragma once
// The dialog "Custom SQL Parameters": one editor row per parameter of a
// stored query, the editor chosen by the parameter's kind (a date, a date
// and time, a line, several lines, a whole or a decimal number, a check box
// that can stay undecided, the manufacturers of the shop, or ids separated
// by commas for the products, customers and orders). F9 confirms like OK.
// The values go back into the query's list only through WriteValues, once
// the user confirmed.
// Thread: main thread.

#include "app/DialogBase.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QVariant>

class QGridLayout;
class QLabel;

namespace tb {

class TCustomSql;
class TParamValueList;

class TfmCustomSqlFillParamDialog : public TfmDialogBase {
    Q_OBJECT

public:
    using TManufacturers = QList<QPair<QVariant, QString>>;

    // AManufacturers: the shop's manufacturers (id, name) for "manf" rows.
    TfmCustomSqlFillParamDialog(
        TCustomSql& ASql, const TManufacturers& AManufacturers, QWidget* AOwner = nullptr);

    // One row: the parameter it edits and its editor.
    struct TParamRow {
        QString ParamName;
        QLabel* Caption = nullptr;
        QWidget* Editor = nullptr;
    };
    const QList<TParamRow>& Rows() const { return FRows; }
    // The editor of the parameter; null when it has no row.
    QWidget* EditorOf(const QString& AParamName) const;
    // The rows' values into the list (SetParamValue).
    void WriteValues(TParamValueList& AList) const;

private:
    // Adds a row for the parameter with an editor fitting its kind and
    // shows AValue in it; false for a blank name.
    bool CreateParamEditorRow(const QString& AParamName, const QVariant& AValue);
    static QVariant EditorValue(QWidget* AEditor);

    TCustomSql& FSql;
    TManufacturers FManufacturers;
    QGridLayout* FGrid = nullptr;
    QList<TParamRow> FRows;
};

}  // namespace tb
