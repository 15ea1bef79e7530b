#pragma once
// The value expressions of import and export fields: an expression such as
// "=[FIELD_VALUE]*1.1" or "IF([CSV_COL(3,int)] < 1, 0, 1)" becomes one
// SELECT with every macro outside the quoted literals replaced by its value
// as an escaped string literal, and runs on a session of its own on the
// program's private server.
//
// Expressions come from saved configurations made elsewhere and from
// scheduled imports too, so that session belongs to an account without any
// right (no database, no FILE), sends one statement per call, runs under
// the statement time limit of the setting "ExpressionStatementTimeLimit"
// (seconds) and sets its SQL mode itself. The account's password is random
// (the system's secure generator) and kept in the secret store, its
// reference in the setting "ExpressionAccountSecret".
//
// Thread: one engine belongs to the thread that uses it (the main thread
// for imports and the editor); the session is opened at the first statement.

#include "importexport/ExpressionEvaluator.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

namespace tb {

// The account name of the expression sessions on the private server.
inline const QString kExpressionAccountName = QStringLiteral("tb_expression");

// The expression account's password, read from the secret store; a new one
// (and its reference saved) when there is none yet or it cannot be read.
// Throws ESecretError when the new one cannot be stored.
QString ExpressionAccountPassword();

class TExpressionEngine final : public IExpressionEvaluator {
public:
    TExpressionEngine();
    ~TExpressionEngine() override;
    TExpressionEngine(const TExpressionEngine&) = delete;
    TExpressionEngine& operator=(const TExpressionEngine&) = delete;

    QString FieldValueMacroName() const override { return FFieldValueMacroName; }
    void SetFieldValueMacroName(const QString& AValue) override { FFieldValueMacroName = AValue; }
    QString MacroValueNamePrefix() const override { return FMacroValueNamePrefix; }
    void SetMacroValueNamePrefix(const QString& AValue) override { FMacroValueNamePrefix = AValue; }
    QString MacroValueNameSufix() const override { return FMacroValueNameSufix; }
    void SetMacroValueNameSufix(const QString& AValue) override { FMacroValueNameSufix = AValue; }

    QStringList& MacroIndexNamesList() override { return FMacroIndexNamesList; }
    QStringList& MacroDescriptionsList() override { return FMacroDescriptionsList; }
    void SetMacroIndexCountIfNumeric(int AMacroCount) override;
    QStringList MacroValuesList() const override { return FMacroValuesList; }
    void SetMacroValuesList(const QStringList& AValues) override { FMacroValuesList = AValues; }
    bool SetMacroValue(const QString& AMacroIndex, const QString& AValue) override;
    QString MacroValue(const QString& AMacroIndex) const override;

    void SetFieldValue(const QVariant& AValue) override;
    void ClearFieldValue() override { FFieldValueSpecified = false; }
    bool FieldValueSpecified() const override { return FFieldValueSpecified; }
    QVariant FieldValue() const override { return FFieldValue; }

    void SetOnGetMacroValueEvent(TGetMacroValue AHandler) override
    {
        FOnGetMacroValueEvent = std::move(AHandler);
    }
    void SetOnGetMacroValueTypeEvent(TGetMacroValueType AHandler) override
    {
        FOnGetMacroValueTypeEvent = std::move(AHandler);
    }

    using IExpressionEvaluator::Execute;
    TExpressionExecuteResult Execute(const QString& AExpression, TFieldType AFieldType,
        QStringList* ACollectUsedMacroIndexes = nullptr) override;

    QVariant ResultValue() const override { return FResultValue; }
    TFieldType ResultValueType() const override { return FResultValueType; }
    QString LastErrorMessage() const override { return FLastErrorMessage; }
    QString ResultAsString() const override;
    qint64 ResultAsInteger() const override;
    double ResultAsFloat() const override;

    void CollectUsedMacroIndexes(
        const QString& AExpression, QStringList* AUsedMacroIndexes) override;
    bool IsExprContainsFieldValueMacro(const QString& AExpression) override;
    bool IsExprContainsMacro(const QString& AExpression, const QString& AMacro) override;
    bool IsExpressionValide(const QString& AExpression) override;

    QString Expression() const override { return FExpression; }
    void SetExpression(const QString& AValue) override { FExpression = AValue; }
    bool ShowEditor(
        QObject* AParent = nullptr, const TExpressionEditorTexts* ATexts = nullptr) override;
    bool ShowEditorForString(QString& AExpression, QObject* AParent = nullptr,
        const TExpressionEditorTexts* ATexts = nullptr) override;

    // The text of the last statement prepared (without "SELECT ").
    QString PreparedText() const { return FResultStringExpression; }

private:
    struct TToken {
        qsizetype start = 0;
        qsizetype length = 0;
        bool quoted = false;
    };
    // The next token of FExpression from FLastPos; false at the end.
    bool NextToken(TToken& AToken);
    // Trimmed, one leading "=" dropped.
    static QString Normalized(const QString& AExpression);
    TExpressionExecuteResult PrepareStatement(TFieldType AFieldType, QStringList* ACollect);
    QString ValueListText(const QString& AIndexName, TFieldType AExplicitType,
        bool AHasExplicitType, TFieldType AFieldType) const;
    void OpenSession();

    std::unique_ptr<TMySqlConnection> FEmbeddedConnection;
    QString FMacroValueNameSufix;
    QString FFieldValueMacroName;
    QString FMacroValueNamePrefix;
    QString FResultStringExpression;
    QStringList FMacroValuesList;
    TFieldType FResultValueType = ftUnknown;
    QVariant FFieldValue;
    bool FFieldValueSpecified = false;
    qsizetype FLastPos = 0;  // 0-based position of the next token; -1 at the end
    QString FExpression;
    QString FLastErrorMessage;
    QVariant FResultValue;
    QStringList FMacroIndexNamesList;
    QStringList FMacroDescriptionsList;
    TGetMacroValueType FOnGetMacroValueTypeEvent;
    TGetMacroValue FOnGetMacroValueEvent;
};

}  // namespace tb
