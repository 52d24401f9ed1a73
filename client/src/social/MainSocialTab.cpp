#include "social/MainSocialTab.h"

void MainSocialTab::OnBecameVisible() {}

void MainSocialTab::OnStart() {}
