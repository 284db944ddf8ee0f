#pragma once
// The library is built with hidden visibility; only names marked with this are exported.
#define ZEF_API __attribute__((visibility("default")))
