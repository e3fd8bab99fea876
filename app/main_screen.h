#pragma once

#include <array>
#include <optional>
#include <string>

namespace vsx {

// The lines of c:\vsx10\pdata.dat that the Personal Information box
// shows, nothing where there is no file.
using PersonalLines = std::optional<std::array<std::string, 3>>;

// The main screen as the shell draws it (app/shell.h), with the personal
// data it holds: no repaint opens a file.
void PaintMainScreen(const PersonalLines& personal);
void PaintMenuArea(const PersonalLines& personal);

// Reads c:\vsx10\pdata.dat for the Personal Information box; a failed
// read is a run-time error.
PersonalLines ReadPersonalInformation();

}  // namespace vsx
