#pragma once

namespace pelmorant {

// Why the text rewriter cannot run.
enum class RewriteBlock {
  None,
  // No text model is downloaded, or the server program is missing.
  NeedsModel,
};

}  // namespace pelmorant
