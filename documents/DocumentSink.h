// SPDX-License-Identifier: MIT
// The one function that makes the sink of a document description (the
// run's layer calls it).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "documents/DocumentDescription.h"
#include "engine/CellSink.h"

namespace gq {

// Told about things worth knowing that do not stop the run, such as a font
// put in place of one that is not installed.
using WarningHandler = std::function<void(const std::string&)>;

// The sink that writes the described document into the file at path (the
// description's own path, or where the document is written before it
// replaces it). Nothing is touched before Begin.
std::unique_ptr<CellSink> MakeDocumentSink(const DocumentDescription& document,
                                           const std::string& path, WarningHandler warning = {});

}  // namespace gq
