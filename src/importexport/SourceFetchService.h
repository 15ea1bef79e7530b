#pragma once
// The engines' way to an import source (fetch a stored source as one local
// file): a local file or mask, a web address, an FTP folder mask, zipped or
// not, read from the source frame's stored settings. The import sources
// register the implementation at start; without one a caller gets
// ESourceFetchUnavailable. The fetch never asks and never shows anything.
// Threads: register in the main thread at start; FetchSource from the
// engine's thread, one fetch per thread at a time.

#include "foundation/Exception.h"
#include "foundation/FileCharset.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TKeyValueDic;

class ESourceFetchUnavailable : public Exception {
public:
    using Exception::Exception;
};

// The stored source: either key=value lines of a named configuration with
// the frame's component name, or the key-value store's fixed "fs_" keys.
struct TSourceFetchRequest {
    QStringList ConfigLines;  // form of the named configurations
    QString ComponentName;  // "<F>" of those lines
    const TKeyValueDic* KeyValues = nullptr;  // used when set
    // The file kinds the engine reads, by extension (".csv", ".xml", ...);
    // empty: every kind an import reads.
    QStringList Extensions;
};

struct TSourceFetchResult {
    bool Ok = false;
    QString LocalFile;  // the file to read
    QString Extension;  // its kind, ".csv", ".xml", ".xlsx", ...
    TFileCharset Charset = fcsAuto;  // the stored choice (fcsAuto: detect)
    QString Message;  // on failure: the reason, addresses without credentials
};

class ISourceFetchService {
public:
    virtual ~ISourceFetchService() = default;
    virtual TSourceFetchResult FetchSource(const TSourceFetchRequest& ARequest) = 0;
};

// A later registration replaces the earlier one; null removes it.
void SetSourceFetchService(std::shared_ptr<ISourceFetchService> AService);
// Null when none is registered.
ISourceFetchService* SourceFetchService();
// The registered service's fetch. Throws ESourceFetchUnavailable when none
// is registered.
TSourceFetchResult FetchStoredSource(const TSourceFetchRequest& ARequest);

}  // namespace tb
