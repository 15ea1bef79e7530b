/*
 * Holds the registered query editor in one static slot; callers get a shared pointer, so a
 * replaced editor lives until they release it.
 */
#include "importexport/AfterImportSqlEditor.h"

namespace tb {

namespace {
std::shared_ptr<IAfterImportSqlEditor>& afterImportSqlEditorSlot()
{
    static std::shared_ptr<IAfterImportSqlEditor> editor;
    return editor;
}
}  // namespace

void SetAfterImportSqlEditor(std::shared_ptr<IAfterImportSqlEditor> AEditor)
{
    afterImportSqlEditorSlot() = std::move(AEditor);
}

std::shared_ptr<IAfterImportSqlEditor> AfterImportSqlEditor()
{
    return afterImportSqlEditorSlot();
}

}  // namespace tb
