#pragma once

#include <string>

// Request parameters that carry secrets: password hashes ("pwhash", "cpw", "npw"), the
// session's auth value ("auth"), the upload token ("tok") and invitation hashes ("InvHash").
// Their values never reach the log, whether written as name=value (requests) or as a
// JSON member (replies). The auth value at the end of a pending-upload file name is masked
// too, wherever the name appears.
std::string redactSecrets(std::string line);

// Puts redactSecrets in front of every log line; the application does this first thing.
void installSecretRedaction();
