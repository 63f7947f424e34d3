#pragma once

class ProfileScreens;
template <typename Context>
class ShellScreensFor;
struct ShellAccountContext;

// The profile area's screens in the shell: the targets sheet (for the day a
// context names; a save runs the context's reload), "Edit profile" and the
// memories screen.
void setupProfileScreens(ShellScreensFor<ShellAccountContext> screens, ProfileScreens& profile);
