// The store PlayerPrefs opens when no other is set: the platform's own (a SQLite file in the user's data folder
// on the desktop, IndexedDB in the browser). Defined by that platform's backend.
#pragma once

#include <memory>

#include "platform/prefs/PrefsBackend.h"

namespace sky {

std::unique_ptr<IPrefsBackend> OpenDefaultPrefsBackend();

}  // namespace sky
