#pragma once

// The credit line the About box's strip shows, drawn into the strip by the art
// generator and read out to a screen reader as the strip's text.
#define KVADRIX_CREDIT_LINE "(C) 2026 THE KVADRIX DEVELOPERS"
