#pragma once
// The texts a model writes or shows of its own (the name of a new record, a
// default caption), looked up by name in the program's translatable texts.
// The models sit below the module that holds those texts, so the program
// registers the lookup at start; without one (a run without the module)
// every lookup answers its built-in default. Main thread.

#include <QtCore/QString>

#include <functional>

namespace tb {

using TModelCaptionSource = std::function<QString(const QString& AName, const QString& ADefault)>;

// Replaces the lookup; an empty function removes it.
void SetModelCaptionSource(TModelCaptionSource ASource);

// The registered lookup's text for AName, else ADefault.
QString ModelCaption(const QString& AName, const QString& ADefault = {});

// The same for the add-on texts (the results the marketplace order manager
// gives add-ons): the program's add-on text store while it lives.
void SetAddonTextSource(TModelCaptionSource ASource);
QString AddonText(const QString& AName, const QString& ADefault = {});

}  // namespace tb
