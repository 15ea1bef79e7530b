#pragma once
// The import and export jobs' way to a field's value expression (a MySQL
// expression over the field's own value and the row's other columns, such as
// "[FIELD_VALUE]*1.1"): an evaluator turns it into one SELECT with its macros
// replaced by quoted values and runs it on a session of its own, and opens
// the expression editor on it. The import sources make the evaluator and
// register its factory at start (SetExpressionEvaluatorFactory); their
// widget library registers the editor (SetExpressionEditorFactory). Without
// a registered factory CreateExpressionEvaluator throws
// EExpressionEvaluatorUnavailable; without an editor ShowEditor gives false.
//
// Threads: register in the main thread at start. One evaluator belongs to
// the thread that uses it (an import job's, an editor's); it has no locks.

#include "foundation/Exception.h"
#include "platform/dataset/FieldType.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class QObject;

namespace tb {

class EExpressionEvaluatorUnavailable : public Exception {
public:
    using Exception::Exception;
};

enum TExpressionExecuteResult {
    eerExecuted = 0,  // the expression ran (or was blank); the result is set
    eerError = 1,  // a macro had no value or the statement failed: LastErrorMessage
    eerPreparedSQL = 2,  // the field-value macro is used but no field value is set:
                         // the result is the prepared text, nothing ran
};

// What a host's editor shows in place of the plain one's texts; an empty
// text keeps the plain one.
struct TExpressionEditorTexts {
    QString indexPlaceholder;  // the index's word in the help text ("INDEX")
    QString macroIndexObjectType;  // the kind of an index name in the completion list
    QString helpText;  // the whole help text (markup of the hint panel)
    QString insertMacroCaption;
    QString insertMacroHint;
};

class IExpressionEvaluator {
public:
    // The value of one indexed macro by index name, in place of the value list.
    using TGetMacroValue = std::function<QVariant(const QString& AMacroIndex)>;
    // May change the type of one indexed macro's value.
    using TGetMacroValueType =
        std::function<void(const QString& AMacroIndex, TFieldType& AMacroValueType)>;

    virtual ~IExpressionEvaluator() = default;

    // The macro names ("[FIELD_VALUE]", "[CSV_COL(" and ")]" unless changed).
    virtual QString FieldValueMacroName() const = 0;
    virtual void SetFieldValueMacroName(const QString& AValue) = 0;
    virtual QString MacroValueNamePrefix() const = 0;
    virtual void SetMacroValueNamePrefix(const QString& AValue) = 0;
    virtual QString MacroValueNameSufix() const = 0;
    virtual void SetMacroValueNameSufix(const QString& AValue) = 0;

    // The declared index names and one description per name (same
    // positions); the caller fills them.
    virtual QStringList& MacroIndexNamesList() = 0;
    virtual QStringList& MacroDescriptionsList() = 0;
    // The index names become "1" .. AMacroCount (none for 0 or less).
    virtual void SetMacroIndexCountIfNumeric(int AMacroCount) = 0;
    // The values of the indexed macros, by the names' positions. The
    // evaluator keeps a copy of what it is given.
    virtual QStringList MacroValuesList() const = 0;
    virtual void SetMacroValuesList(const QStringList& AValues) = 0;
    // Sets the value at the position of a declared index name; false when
    // the name is not declared.
    virtual bool SetMacroValue(const QString& AMacroIndex, const QString& AValue) = 0;
    // The value list's entry of a declared name (empty when the list is shorter).
    virtual QString MacroValue(const QString& AMacroIndex) const = 0;

    virtual void SetFieldValue(const QVariant& AValue) = 0;
    virtual void ClearFieldValue() = 0;
    virtual bool FieldValueSpecified() const = 0;
    virtual QVariant FieldValue() const = 0;

    virtual void SetOnGetMacroValueEvent(TGetMacroValue AHandler) = 0;
    virtual void SetOnGetMacroValueTypeEvent(TGetMacroValueType AHandler) = 0;

    // Runs the expression (one leading "=" dropped) for a target field of
    // AFieldType. ACollectUsedMacroIndexes, when given, receives the index
    // names of the replaced macros in order. Never throws.
    virtual TExpressionExecuteResult Execute(const QString& AExpression, TFieldType AFieldType,
        QStringList* ACollectUsedMacroIndexes = nullptr) = 0;
    TExpressionExecuteResult Execute(
        const QString& AExpression, QStringList* ACollectUsedMacroIndexes = nullptr)
    {
        return Execute(AExpression, ftUnknown, ACollectUsedMacroIndexes);
    }

    virtual QVariant ResultValue() const = 0;
    virtual TFieldType ResultValueType() const = 0;
    virtual QString LastErrorMessage() const = 0;
    virtual QString ResultAsString() const = 0;
    virtual qint64 ResultAsInteger() const = 0;
    virtual double ResultAsFloat() const = 0;

    // The text between prefix and suffix of every indexed macro outside the
    // quoted literals, in order (a type such as ",int" stays with it).
    virtual void CollectUsedMacroIndexes(
        const QString& AExpression, QStringList* AUsedMacroIndexes) = 0;
    virtual bool IsExprContainsFieldValueMacro(const QString& AExpression) = 0;
    virtual bool IsExprContainsMacro(const QString& AExpression, const QString& AMacro) = 0;
    // Whether the expression runs with empty values for every macro.
    virtual bool IsExpressionValide(const QString& AExpression) = 0;

    // The expression the editor works on.
    virtual QString Expression() const = 0;
    virtual void SetExpression(const QString& AValue) = 0;
    // Opens the expression editor modally on Expression(); true (and the
    // edited text in Expression()) on OK. AParent: the window it belongs
    // to, which holds the UI context (null: the active window); ATexts: a
    // host's own texts. A failure is logged and gives false.
    virtual bool ShowEditor(
        QObject* AParent = nullptr, const TExpressionEditorTexts* ATexts = nullptr) = 0;
    // The same on the given text, written back on OK.
    virtual bool ShowEditorForString(QString& AExpression, QObject* AParent = nullptr,
        const TExpressionEditorTexts* ATexts = nullptr) = 0;
};

class IExpressionEvaluatorFactory {
public:
    virtual ~IExpressionEvaluatorFactory() = default;
    virtual std::unique_ptr<IExpressionEvaluator> CreateExpressionEvaluator() = 0;
};

// The modal expression editor over an evaluator; GUI thread.
class IExpressionEditorFactory {
public:
    virtual ~IExpressionEditorFactory() = default;
    // True when closed with OK; AExpression then holds the edited text.
    virtual bool ShowExpressionEditor(IExpressionEvaluator& AEvaluator, QString& AExpression,
        QObject* AParent, const TExpressionEditorTexts* ATexts) = 0;
};

// A later registration replaces the earlier one; null removes it.
void SetExpressionEvaluatorFactory(std::shared_ptr<IExpressionEvaluatorFactory> AFactory);
IExpressionEvaluatorFactory* ExpressionEvaluatorFactory();
// A new evaluator of the registered factory. Throws EExpressionEvaluatorUnavailable.
std::unique_ptr<IExpressionEvaluator> CreateExpressionEvaluator();

void SetExpressionEditorFactory(std::shared_ptr<IExpressionEditorFactory> AFactory);
// Null until the editor is registered.
IExpressionEditorFactory* ExpressionEditorFactory();

}  // namespace tb
