#pragma once
// Installs the command set's default view of the photogrammetry views (the application's
// views collection) as ViewsHooks.
void InstallAppViews();
