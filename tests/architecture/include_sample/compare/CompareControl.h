#pragma once
// The sample's control of compare/, which runs its tasks.
