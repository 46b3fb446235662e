#pragma once

namespace hoardlin {

class PlatformPage;

// The link labels of a page's "Resources" tab: the platform's price guide and
// the four labels every page shares (forum, home page, other programs, video
// channel).
void addResourceLinks(PlatformPage *page);

} // namespace hoardlin
