#pragma once

class ProfileScreens;
class ShellScreens;

// The profile area's screens in the shell: the targets sheet (for the day a
// context names; a save runs the context's reload), "Edit profile" and the
// memories screen.
void setupProfileScreens(ShellScreens& screens, ProfileScreens& profile);
