#include "closest_name.h"

#include <algorithm>
#include <cctype>

namespace kestrel::tools {
namespace {

// Letters are compared without regard to case: "OBJ_Player" is still obj_player.
bool same_letter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Edits between two words, a swap of neighbours counting as one.
std::size_t edits(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = same_letter(a[i - 1], b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && same_letter(a[i - 1], b[j - 2]) && same_letter(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string ClosestName(std::string_view wrong, const std::vector<std::string>& names) {
  // A third of the word may be wrong, at least two letters of a long one.
  const std::size_t allowed = std::max<std::size_t>(2, wrong.size() / 3);
  std::string best;
  std::size_t best_edits = allowed + 1;
  for (const std::string& name : names) {
    const std::size_t distance = edits(wrong, name);
    if (distance < best_edits) {
      best = name;
      best_edits = distance;
    }
  }
  return best;
}

std::string DidYouMean(std::string_view wrong, const std::vector<std::string>& names) {
  const std::string closest = ClosestName(wrong, names);
  return closest.empty() ? std::string() : "; did you mean \"" + closest + "\"?";
}

}  // namespace kestrel::tools
