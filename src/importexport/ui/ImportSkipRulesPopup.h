#pragma once
// TImportSkipRulesEditor: the table of skip rules the Field Links page
// opens under its "N skip rules configured" box. Each row compares two
// values, each a database field of the matched record, a source column of
// the row or an expression; the value cell's editor follows its type (a
// field list, a column list, a text with an Edit button). A value whose
// type changes to a field or a column is cleared unless it names one; an
// expression is cleared only when its type really changed. Rows with an
// empty first value are left out when the rules are saved. GUI thread.

#include "importexport/SharedImportTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>

class QTableWidget;

namespace tb {

class TImportSkipRulesEditor : public QWidget {
    Q_OBJECT

public:
    enum TSide { sLeft = 0, sRight = 1 };
    // The columns of the table.
    enum { kLeftType = 0, kLeftValue = 1, kEquation = 2, kRightType = 3, kRightValue = 4 };
    // The expression editor behind a value's Edit button; false: cancelled.
    using TExpressionEditor = std::function<bool(QWidget* AParent, QString& AText)>;

    explicit TImportSkipRulesEditor(QWidget* AParent = nullptr);

    void AddDbField(const QString& AName, const QString& ACaption);
    void ClearDbFields();
    void AddSourceField(const QString& AName, const QString& ACaption);
    void ClearSourceFields();
    void SetExpressionEditor(TExpressionEditor AEditor) { FExpressionEditor = std::move(AEditor); }

    void LoadSkipRules(const sharedimport::TRecordSkipRules& ARules);
    void SaveSkipRules(sharedimport::TRecordSkipRules& ARules) const;

    // The Add button: the first database field "=" the expression
    // 'Some forbidden value'.
    void AddRule();
    // The Delete button: the current row, if any.
    void DeleteCurrentRule();
    int RuleCount() const { return int(FRules.size()); }
    // "N skip rules configured".
    QString DisplayText() const;

    // A type chosen in a row's type list (the value follows the rules above).
    void ChangeType(int ARow, TSide ASide, sharedimport::TRecordSkipValueType AType);
    // What the value cell holds; the editor writes through SetValue.
    QString Value(int ARow, TSide ASide) const;
    void SetValue(int ARow, TSide ASide, const QString& AValue);
    // The Edit button of an expression value.
    void EditExpression(int ARow, TSide ASide);
    QTableWidget* Table() const { return FTable; }

signals:
    void rulesChanged();

private:
    struct TItem {
        QString Name;
        QString Caption;
    };
    void FillRow(int ARow);
    QWidget* ValueEditor(int ARow, TSide ASide);

    QTableWidget* FTable = nullptr;
    QList<sharedimport::TRecordSkipRule> FRules;
    QList<TItem> FDbFields;
    QList<TItem> FSourceFields;
    TExpressionEditor FExpressionEditor;
};

}  // namespace tb
