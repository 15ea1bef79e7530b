#pragma once
// TImportExpressionManager: opens the expression editor on a field
// expression or a skip-rule value of the import wizard. The editor offers
// the source's columns as "[SOURCE_FIELD(<column>)]" (with their display
// captions and, as sample values, the first preview row) and, for field
// expressions, "[DB_FIELD_VALUE]" for the value the field holds now. The
// editor runs the text only on its own session, with every sample value put
// into the statement as a quoted literal.
// Without a registered expression engine and editor the text is edited in a
// plain text box. GUI thread.

#include <QtCore/QObject>
#include <QtCore/QStringList>

class QWidget;

namespace tb {

class TImportExpressionManager : public QObject {
    Q_OBJECT

public:
    explicit TImportExpressionManager(QObject* AOwner = nullptr);

    // The source's columns in order: real captions (what the macro names),
    // display captions and the first row's values.
    void SetSourceFields(
        const QStringList& ANames, const QStringList& ACaptions, const QStringList& AValues);
    const QStringList& SourceFieldNames() const { return FSourceFieldNames; }
    const QStringList& SourceFieldCaptions() const { return FSourceFieldCaptions; }
    const QStringList& SourceFieldValues() const { return FSourceFieldValues; }

    // Defaults "[", "]", none and "CurrentId"; the links page puts in the
    // import model's names.
    QString MacroValueNamePrefix() const { return FMacroValueNamePrefix; }
    void SetMacroValueNamePrefix(const QString& AValue) { FMacroValueNamePrefix = AValue; }
    QString MacroValueNameSufix() const { return FMacroValueNameSufix; }
    void SetMacroValueNameSufix(const QString& AValue) { FMacroValueNameSufix = AValue; }
    QString DbFieldValueMacro() const { return FDbFieldValueMacro; }
    void SetDbFieldValueMacro(const QString& AValue) { FDbFieldValueMacro = AValue; }
    QString IdParamName() const { return FIdParamName; }
    void SetIdParamName(const QString& AValue) { FIdParamName = AValue; }

    // True (and the edited text in AExpression) when confirmed. The
    // database-value macro is offered only with AAllowFieldValueMacro. A
    // failure is logged and gives false.
    bool ShowSimpleExpressionEditor(QString& AExpression, bool AAllowFieldValueMacro);

private:
    QWidget* OwnerWidget() const;

    QStringList FSourceFieldNames;
    QStringList FSourceFieldCaptions;
    QStringList FSourceFieldValues;
    QString FMacroValueNamePrefix = QStringLiteral("[");
    QString FMacroValueNameSufix = QStringLiteral("]");
    QString FDbFieldValueMacro;
    QString FIdParamName = QStringLiteral("CurrentId");
};

}  // namespace tb
