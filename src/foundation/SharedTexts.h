#pragma once
// The shared message texts: one text store on a data module, created on
// first use, that the shared code and the application core read by name.
// Main thread for translations; reading is safe from any thread while no
// translation is being applied.

#include "foundation/ConstantStorage.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>

namespace tb {

class TdmSharedStringConstantsData : public QObject {
    Q_OBJECT

public:
    explicit TdmSharedStringConstantsData(QObject* AOwner = nullptr);

    TConstantStorage* SharedConstants;  // owned (child)
};

TdmSharedStringConstantsData& SharedStringConstantsData();

// CV of the shared store.
QString SharedCV(const QString& AConstantName, const QString& ADefValue = {});
// SharedCV, then formatted with Args; a text the arguments do not fit is
// returned unformatted instead of raising.
QString SharedCVFmt(
    const QString& AConstantName, const QVariantList& Args, const QString& ADefValue = {});
bool SharedConstantExists(const QString& AConstantName);

}  // namespace tb
