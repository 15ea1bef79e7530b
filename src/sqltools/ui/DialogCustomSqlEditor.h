#pragma once
// TfmDialogCustomSqlEditor: a stored SQL query edited in a dialog of its
// own, its kind fixed ("Custom SQL Editor"), as the import wizard's Results
// page opens it for the queries that run after an import. A query created
// here ("New Custom SQL", "New Custom SQL (2)", ...) is named by the user
// on OK and renamed with its files; cancelled, it is deleted with them.
// RegisterAfterImportSqlEditor makes it the import engine's after-import
// query editor. GUI thread.

#include "importexport/AfterImportSqlEditor.h"

#include <QtWidgets/QDialog>

#include <functional>

namespace tb {

class TCustomSql;
class TFrameCustomSqlEditor;

class TfmDialogCustomSqlEditor : public QDialog {
    Q_OBJECT

public:
    // How the dialogs are run (tests answer them); by default exec().
    using TRunDialog = std::function<int(QDialog& ADialog)>;
    static void SetRunDialog(TRunDialog ARun);

    explicit TfmDialogCustomSqlEditor(QWidget* AParent);

    // The new query confirmed, or null (nothing of it left behind).
    static TCustomSql* AddCustomSql(QWidget* AParent, TCustomSqlRelation ARelation);
    // False when no query has that name.
    static bool EditCustomSql(QWidget* AParent, const QString& AName);

    TFrameCustomSqlEditor* Frame() const { return FFrame; }

private:
    void accept() override;
    static int Run(QDialog& ADialog);

    TFrameCustomSqlEditor* FFrame = nullptr;
    TCustomSql* FNewCustomSql = nullptr;
};

// Registers TfmDialogCustomSqlEditor as the after-import query editor.
void RegisterAfterImportSqlEditor();

}  // namespace tb
