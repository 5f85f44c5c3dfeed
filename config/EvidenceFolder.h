#pragma once

#include "config/GeneralSettings.h"

#include <QString>

// The folder snapshots and exported pieces of video go to by default: the
// user's pictures folder, "Loktara" in it.
QString DefaultEvidenceFolder();
// The folder the settings name, else the default one.
QString EvidenceFolder(const EvidenceSettings& settings);
