// Not built: Beta's header alone includes nothing of ours.
#pragma once
