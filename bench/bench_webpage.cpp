// The help window's page text at the largest page the view accepts.
#include "Bench.h"
#include "frame/WebPageView.h"

using namespace hoardlin;

void benchWebPage()
{
    // Half a megabyte of script openings that never close: each one once
    // sent the search to the end of the page.
    QString unclosed;
    for (int i = 0; i < 64 * 1024; ++i)
        unclosed += QStringLiteral("<script>");
    bench::report("page text, 512 KB of unclosed script openings", 1, [&] { (void)WebPageView::pageText(unclosed); });
}
