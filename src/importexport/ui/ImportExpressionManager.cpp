/*
 * Opens the expression editor on one text and hands the text back only when the user confirms.
 * SetSourceFields stores the source's columns as three parallel lists, and each editor call makes
 * a new engine and fills it from them, so the lists have to be set before the editor is opened.
 * When either expression factory is absent, a multi-line input box takes the editor's place.
 */
#include "importexport/ui/ImportExpressionManager.h"

#include "importexport/ExpressionEvaluator.h"

#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QWidget>

namespace tb {

TImportExpressionManager::TImportExpressionManager(QObject* AOwner) : QObject(AOwner) { }

void TImportExpressionManager::SetSourceFields(
    const QStringList& ANames, const QStringList& ACaptions, const QStringList& AValues)
{
    // Kept as given: the lengths are not compared here, and the editor call copes with shorter
    // lists.
    FSourceFieldNames = ANames;
    FSourceFieldCaptions = ACaptions;
    FSourceFieldValues = AValues;
}

QWidget* TImportExpressionManager::OwnerWidget() const
{
    // Null when the owner is not a widget; the input box then opens without a parent.
    return qobject_cast<QWidget*>(parent());
}

bool TImportExpressionManager::ShowSimpleExpressionEditor(
    QString& AExpression, bool AAllowFieldValueMacro)
{
    try {
        if (ExpressionEvaluatorFactory() == nullptr || ExpressionEditorFactory() == nullptr) {
            bool ok = false;
            const QString caption =
                SharedCV(QStringLiteral("cvExpression"), QStringLiteral("Expression"));
            const QString text =
                QInputDialog::getMultiLineText(OwnerWidget(), caption, caption, AExpression, &ok);
            // On cancel the caller's text stays as it was.
            if (ok)
                AExpression = text;
            return ok;
        }
        std::unique_ptr<IExpressionEvaluator> engine = CreateExpressionEvaluator();
        engine->SetFieldValueMacroName(AAllowFieldValueMacro ? FDbFieldValueMacro : QString());
        engine->SetMacroValueNamePrefix(FMacroValueNamePrefix);
        engine->SetMacroValueNameSufix(FMacroValueNameSufix);
        // A sample value and a description only where both lists reach the
        // column; the values sit at the names' positions.
        QStringList values;
        // With 3 names, 2 values and 3 captions the editor lists all 3 names, and the first 2
        // carry a value and a description.
        for (int i = 0; i < FSourceFieldNames.size(); ++i) {
            engine->MacroIndexNamesList().append(FSourceFieldNames.at(i));
            if (i < FSourceFieldValues.size() && i < FSourceFieldCaptions.size()) {
                values.append(FSourceFieldValues.at(i));
                engine->MacroDescriptionsList().append(FSourceFieldCaptions.at(i));
            }
        }
        engine->SetMacroValuesList(values);
        TExpressionEditorTexts texts;
        texts.indexPlaceholder = QStringLiteral("FIELD");
        texts.macroIndexObjectType = QStringLiteral("Import source field index: ");
        texts.insertMacroCaption = SharedCV(QStringLiteral("cvInsertValueFromImportSource"),
            QStringLiteral("Insert value from import source"));
        texts.insertMacroHint = SharedCV(QStringLiteral("cvThisRepresentsValueFromImportSource"),
            QStringLiteral("This represents value from import source"));
        return engine->ShowEditorForString(AExpression, parent(), &texts);
    } catch (const std::exception& e) {
        // The caller gets the same false as for a cancel; the log tells the two apart.
        LogException(e, QStringLiteral("TImportExpressionManager.ShowSimpleExpressionEditor"));
        return false;
    }
}

}  // namespace tb
