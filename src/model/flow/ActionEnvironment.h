// What an action at work uses of the engine that runs it, handed to every
// doAction by the worker that runs the action (built from the engine's
// services; tests build their own).
#pragma once

struct ModelServices;

struct ActionEnvironment {
  ModelServices& services;
};
