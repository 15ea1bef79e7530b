/*
 * Runs the custom SQL editor as a modal dialog, for a new query or an existing one, and offers the
 * same to the import code through an adapter. A new query is created in the manager before its
 * dialog opens, named when the user accepts, and deleted again if the dialog is not accepted or
 * fails. The editor and the name prompt are both started through Run, which uses a replaceable
 * runner if one is set.
 */
#include "sqltools/ui/DialogCustomSqlEditor.h"

#include "sqltools/CustomSql.h"
#include "sqltools/CustomSqlManager.h"
#include "sqltools/ui/CustomSqls.h"
#include "sqltools/ui/FrameCustomSqlEditor.h"

#include "app/SharedIcons.h"
#include "app/StringDialog.h"
#include "foundation/LogFacade.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Holds the one runner shared by all dialogs here. As a local static it is built on the first
// call, so it can be set at any point of the program's start.
TfmDialogCustomSqlEditor::TRunDialog& runDialogSlot()
{
    static TfmDialogCustomSqlEditor::TRunDialog run;
    return run;
}

class TAfterImportSqlEditorAdapter : public IAfterImportSqlEditor {
public:
    // The name is read after the dialog has closed, since accept may have renamed the query. An
    // empty string means none was added.
    QString AddCustomSql(QWidget* AParent, TCustomSqlRelation ARelation) override
    {
        TCustomSql* sql = TfmDialogCustomSqlEditor::AddCustomSql(AParent, ARelation);
        return sql == nullptr ? QString() : sql->Name();
    }
    bool EditCustomSql(QWidget* AParent, const QString& AName) override
    {
        return TfmDialogCustomSqlEditor::EditCustomSql(AParent, AName);
    }
    // Asks for the query's parameters, starting from the values saved in AParamValues. That text
    // is rewritten only on Confirmed; every other result leaves it as it was. AError is filled
    // only for Failed, from the exception or from the query's log.
    TCustomizeParamsResult CustomizeParameters(
        QWidget* AParent, const QString& AName, QString& AParamValues, QString& AError) override
    {
        Q_UNUSED(AParent);
        TCustomSql* sql = CustomSqlManager().FindCustomSql(AName);
        if (sql == nullptr)
            return TCustomizeParamsResult::Missing;
        bool prepared = false;
        try {
            prepared = sql->PrepareParams();
        } catch (const std::exception& e) {
            AError = ExceptionText(e);
            return TCustomizeParamsResult::Failed;
        }
        if (!prepared) {
            AError = sql->Log().ToString();
            return TCustomizeParamsResult::Failed;
        }
        // The id lists come from the import at every run.
        TParamValueList& values = sql->ParamValues();
        if (const TCustomSqlRelationInfo* info = sql->CustomSqlRelationInfo())
            for (const TPredefinedParam& param : info->PredefinedParams)
                values.RemoveParam(param.Name);
        if (values.isEmpty())
            return TCustomizeParamsResult::NoParams;
        TCustomSqlToParamValuesList saved;
        if (!AParamValues.trimmed().isEmpty())
            saved.LoadFromString(AParamValues);
        // Null when the saved text has no entry for this query. The pointer is used again after
        // the dialog to decide between updating the entry and appending one.
        TParamValueList* entry = saved.GetParamValues(sql->Name());
        if (entry != nullptr)
            values.SetValuesFromList(*entry);
        if (!sql->ShowParamsDialogIfNeed())
            return TCustomizeParamsResult::Cancelled;
        if (entry != nullptr)
            entry->Assign(values);
        else
            saved.append({sql->Name(), values});
        // Writes the whole list back, so entries saved for other queries are carried along with
        // this one.
        AParamValues = saved.SaveToString();
        return TCustomizeParamsResult::Confirmed;
    }
};

}  // namespace

void TfmDialogCustomSqlEditor::SetRunDialog(TRunDialog ARun)
{
    runDialogSlot() = std::move(ARun);
}

// With no runner set, the dialog runs its own modal loop.
int TfmDialogCustomSqlEditor::Run(QDialog& ADialog)
{
    return runDialogSlot() ? runDialogSlot()(ADialog) : ADialog.exec();
}

TfmDialogCustomSqlEditor::TfmDialogCustomSqlEditor(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmDialogCustomSqlEditor"));
    setWindowTitle(QStringLiteral("Custom SQL Editor"));
    setSizeGripEnabled(true);
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    FFrame = new TFrameCustomSqlEditor(this);
    FFrame->SetAllowChangeCustomSqlType(false);
    layout->addWidget(FFrame, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the class's own accept, which may ask for a name first; Cancel closes directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmDialogCustomSqlEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// FNewCustomSql is set only by AddCustomSql; when editing an existing query, OK closes at once.
// For a new one, cancelling the name prompt returns without closing, so the user is back in the
// editor with the text intact.
void TfmDialogCustomSqlEditor::accept()
{
    if (FNewCustomSql == nullptr) {
        QDialog::accept();
        return;
    }
    // A new query is named now; the provisional name may stay.
    const QString provisional = FNewCustomSql->Name();
    TCustomSql* self = FNewCustomSql;
    TfmStringDialog dialog(this);
    PrepareStringDialog(dialog, provisional, QStringLiteral("SQL Name"),
        SharedIcon(QStringLiteral("si_custom_sql")), false, 128,
        QStringLiteral("Please specify name of new SQL"), QStringLiteral("SQL Name"),
        [self](const QString& AValue, bool& AValid, QString& AErrorCaption, QString& AErrorText) {
            const QString refusal = TfmCustomSqls::NameRefusal(AValue, self);
            if (refusal.isEmpty())
                return;
            AValid = false;
            AErrorText = QStringLiteral("Cannot create new SQL");
            AErrorCaption = refusal;
        });
    if (Run(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.EditValue();
    // Compared without regard to case: with the provisional name "SQL1", entering "sql1" counts as
    // no change and nothing is renamed.
    if (name.compare(provisional, Qt::CaseInsensitive) != 0) {
        // Checked again because the result came through Run, and a replaced runner need not have
        // gone through the prompt's own validation.
        if (!TfmCustomSqls::NameRefusal(name, self).isEmpty())
            return;
        FFrame->SaveSQL();
        CustomSqlManager().RenameCustomSql(self, name);
    }
    QDialog::accept();
}

// Returns the new query, or null if the user cancelled or something failed. The manager holds the
// query from the start, so each path that does not keep it has to delete it below.
TCustomSql* TfmDialogCustomSqlEditor::AddCustomSql(QWidget* AParent, TCustomSqlRelation ARelation)
{
    TCustomSqlManagerBase& manager = CustomSqlManager();
    TCustomSql* sql = nullptr;
    bool kept = false;
    try {
        sql = manager.AddCustomSql(TfmCustomSqls::ProposeNewName());
        sql->SetCustomSqlRelation(ARelation);
        TfmDialogCustomSqlEditor dialog(AParent);
        dialog.FNewCustomSql = sql;
        dialog.FFrame->Edit(sql);
        kept = Run(dialog) == QDialog::Accepted;
        if (kept)
            dialog.FFrame->SaveSQL();
        // Detaches the frame from the query, which may be deleted further down.
        dialog.FFrame->Edit(nullptr);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmDialogCustomSqlEditor.AddCustomSql"));
        kept = false;
    }
    if (kept)
        return sql;
    // Null here means that adding the query itself failed, so there is nothing to remove. A
    // failing deletion is logged and the caller still gets null.
    if (sql != nullptr) {
        try {
            manager.DeleteCustomSql(sql);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmDialogCustomSqlEditor.AddCustomSql"));
        }
    }
    return nullptr;
}

// Returns false only when no query has that name; true says the dialog was run, not which button
// closed it.
bool TfmDialogCustomSqlEditor::EditCustomSql(QWidget* AParent, const QString& AName)
{
    TCustomSql* sql = CustomSqlManager().FindCustomSql(AName);
    if (sql == nullptr)
        return false;
    TfmDialogCustomSqlEditor dialog(AParent);
    dialog.FFrame->Edit(sql);
    Run(dialog);
    dialog.FFrame->SaveSQL();
    dialog.FFrame->Edit(nullptr);
    return true;
}

// Makes the adapter available to the import code, so it has to run before an import wants to open
// the editor.
void RegisterAfterImportSqlEditor()
{
    SetAfterImportSqlEditor(std::make_shared<TAfterImportSqlEditorAdapter>());
}

}  // namespace tb
