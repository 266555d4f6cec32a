// The writers of the interactive program's position tables, taken from the registry of writers
// (reports/format_list.h) by the format's name, as every other mode takes its writers.
#pragma once

#include <memory>
#include <string_view>

#include "control/session_observer.h"
#include "output/output_sink.h"

namespace torvek {

using SessionWriterMaker = std::unique_ptr<SessionObserver> (*)(OutputSink&);

// The registry's writer of the session's position tables in the named format ("csv"), or
// nullptr for a format that does not write them.
SessionWriterMaker sessionWriter(std::string_view format);

}  // namespace torvek
