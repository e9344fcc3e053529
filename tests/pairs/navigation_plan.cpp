#include "navigation_plan.h"

#include <algorithm>

namespace pairs {

std::vector<Prompt> PlanGuidance(Random& random, double seconds) {
    std::vector<Prompt> prompts;
    double t = random.Between(0.3, 6), call = random.Between(8, 100);
    while (t < seconds) {
        Prompt prompt;
        prompt.length = random.Between(1, 4);
        if (t >= call) {
            // The music stops a moment before the gong and comes back a moment after the voice.
            const double before = random.Between(0.4, 1.2);
            prompt.inCall = true, prompt.stop = t;
            // Short of 3 s, as the voice may fall silent a little before its end.
            prompt.after = random.Between(std::max(0.4, 1 - before), 2.7 - before);
            prompt.length = std::min(prompt.length, 2.5);
            t += before;
        }
        prompt.gong = t, prompt.speech = t + kGongLead;
        prompts.push_back(prompt);
        // Far enough on for the music to be back up, as the unit waits for it; a call's voice
        // may run half a second past its length.
        const double end = prompt.speech + prompt.length + 0.5 + prompt.after;
        if (prompt.inCall) call = end + random.Between(60, 120);
        t = std::max(t + random.Between(5, 20), end + 2);
    }
    return prompts;
}

}  // namespace pairs
