#pragma once

namespace vsx {

// Keys > Add a record...
void AddRecordCommand();
// Keys > Delete a record...
void DeleteRecordCommand();

}  // namespace vsx
