#pragma once
// The built-in texts of the string-constants module. Read-only: any thread.

namespace tb {

struct TNamedText {
    const char* Name;
    const char* Text;  // UTF-8, stored form ("\n" for a line break)
};

// "table: column column ..." per shop table.
extern const char* const kFieldCaptionTables[];
extern const int kFieldCaptionTableCount;
// Field captions by key that do not follow the naming rule.
extern const TNamedText kFieldCaptionOverrides[];
extern const int kFieldCaptionOverrideCount;

extern const TNamedText kGeneralTexts[];
extern const int kGeneralTextCount;
extern const TNamedText kDynamicCaptionTexts[];
extern const int kDynamicCaptionTextCount;
extern const TNamedText kOptionTypeTexts[];
extern const int kOptionTypeTextCount;
extern const TNamedText kPluginTexts[];
extern const int kPluginTextCount;

}  // namespace tb
